import type { RegisterRequest } from "../../services/auth.service";

export interface SignupForm {
  username: string;
  email: string;
  password: string;
  fullName: string;
}

export const emptySignupForm: SignupForm = { username: "", email: "", password: "", fullName: "" };

// The request as typed; an empty full name is left out rather than sent empty.
export function registerRequestOf({ fullName, ...fields }: SignupForm): RegisterRequest {
  return fullName ? { ...fields, full_name: fullName } : fields;
}
