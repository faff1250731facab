import { invoke } from "./bridge";
import { storage, storageKeys } from "./storage";

export interface UserResponse {
  id: string;
  email: string;
  username: string;
  full_name: string | null;
  avatar_url: string | null;
  is_verified: boolean;
  is_active: boolean;
}

export interface AuthResponse {
  token: string;
  user: UserResponse;
}

export interface RegisterRequest {
  username: string;
  email: string;
  password: string;
  full_name?: string;
}

export interface LoginRequest {
  email: string;
  password: string;
}

// The account commands reject with the native side's plain text; callers get it as an Error.
async function call<T>(command: string, args: Record<string, unknown>): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (text) {
    throw new Error(String(text));
  }
}

export const authService = {
  register: (request: RegisterRequest) => call<AuthResponse>("register", { request }),
  login: (request: LoginRequest) => call<AuthResponse>("login", { request }),
  getCurrentUser: (token: string) => call<UserResponse>("get_current_user", { token }),

  saveToken: (token: string) => storage.write(storageKeys.authToken, token),
  getToken: (): string | null => storage.read(storageKeys.authToken),
  removeToken: () => storage.remove(storageKeys.authToken),

  saveUser: (user: UserResponse) => storage.write(storageKeys.user, JSON.stringify(user)),
  // Null when nothing is stored; throws when the stored text is not a JSON record.
  getUser(): UserResponse | null {
    const text = storage.read(storageKeys.user);
    if (!text) return null;
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
      throw new Error("The stored user is not a record");
    }
    return parsed as UserResponse;
  },
  // As getUser, but a stored text that cannot be read counts as no user.
  storedUser(): UserResponse | null {
    try {
      return authService.getUser();
    } catch {
      return null;
    }
  },
  removeUser: () => storage.remove(storageKeys.user),

  logout() {
    authService.removeToken();
    authService.removeUser();
  },
};
