import { authService, type UserResponse } from "./auth.service";

// The stored user, or null when none is stored or the stored record cannot be read.
export function signedInUser(): UserResponse | null {
  try {
    return authService.getUser();
  } catch {
    return null;
  }
}
