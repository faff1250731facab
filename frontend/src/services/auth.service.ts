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

// Only the id is relied on; the other fields are shown as they come.
function isUserRecord(value: unknown): value is UserResponse {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const { id } = value as { id?: unknown };
  return typeof id === "string" && id !== "";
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
  // Null when nothing is stored; throws when the stored text is not JSON or not a user record
  // with a text id.
  getUser(): UserResponse | null {
    const text = storage.read(storageKeys.user);
    if (!text) return null;
    const parsed: unknown = JSON.parse(text);
    if (!isUserRecord(parsed)) throw new Error("The stored user is not a record with a text id");
    return parsed;
  },
  // Who is signed in, for every screen: as getUser, with a stored text that is no user counting
  // as nobody.
  signedInUser(): UserResponse | null {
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
