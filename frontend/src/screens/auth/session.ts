import type { UserResponse } from "../../services/auth.service";

export type AccountPage = "login" | "signup";

export interface GateState {
  checking: boolean;
  signedIn: boolean;
  accountPage: AccountPage;
}

export const initialGate: GateState = { checking: true, signedIn: false, accountPage: "login" };

export type GateScreen = "loading" | "login" | "signup" | "frame";

export function gateScreen({ checking, signedIn, accountPage }: GateState): GateScreen {
  if (checking) return "loading";
  return signedIn ? "frame" : accountPage;
}

// What the start-up check needs of the session client and of the agent service.
export interface SessionDeps {
  getToken(): string | null;
  getCurrentUser(token: string): Promise<unknown>;
  getUser(): UserResponse | null;
  logout(): void;
  ensureCollection(userId: string): Promise<unknown>;
}

// Starts keeping the stored user's document collection, without waiting for it. Throws when
// the stored user cannot be read.
export function startCollection(deps: SessionDeps): void {
  const user = deps.getUser();
  if (!user) return;
  deps.ensureCollection(user.id).catch((error) => console.error("Failed to ensure collection:", error));
}

// After a sign-in or sign-up the session stands whatever happens to the collection.
export function startCollectionAfterSignIn(deps: SessionDeps): void {
  try {
    startCollection(deps);
  } catch (error) {
    console.error("Failed to ensure collection:", error);
  }
}

// The start-up check: a stored token that the native side accepts keeps the user signed in,
// unless a stored user is there but no user record; anything else removes the session. No
// token, no call. With no user stored at all, no collection is started.
export async function checkStoredSession(deps: SessionDeps): Promise<boolean> {
  const token = deps.getToken();
  if (!token) return false;
  try {
    await deps.getCurrentUser(token);
    startCollection(deps);
    return true;
  } catch (error) {
    console.error("Auth check failed:", error);
    deps.logout();
    return false;
  }
}
