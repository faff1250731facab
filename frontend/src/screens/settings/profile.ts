import type { UserResponse } from "../../services/auth.service";

export interface Profile {
  fullName: string;
  username: string;
  email: string;
  id: string;
  verified: boolean;
  active: boolean;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

// What the settings screen shows of the stored user. The record is stored by the pages but read
// back from browser storage, so a field that is not text shows as empty instead of failing.
export function profileOf(user: UserResponse): Profile {
  return {
    fullName: text(user.full_name),
    username: text(user.username),
    email: text(user.email),
    id: text(user.id),
    verified: user.is_verified === true,
    active: user.is_active === true,
  };
}
