// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authService } from "../../services/auth.service";
import { storageKeys } from "../../services/storage";
import {
  checkStoredSession,
  gateScreen,
  startCollectionAfterSignIn,
  type SessionDeps,
} from "./session";
import { registerRequestOf } from "./signup";

const user = { id: "user_1a2b3c", email: "a@b.c", username: "ada", full_name: null, avatar_url: null, is_verified: false, is_active: true };

function depsWith(getCurrentUser: SessionDeps["getCurrentUser"]) {
  const deps = {
    ...authService,
    getCurrentUser: vi.fn(getCurrentUser),
    ensureCollection: vi.fn(async (_userId: string) => true),
  };
  return deps;
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("checkStoredSession", () => {
  it.each<[string, string | null, string | null, "accept" | "refuse", boolean, string[] | null, boolean]>([
    // name, stored token, stored user, answer, signed in, collection for, keys kept
    ["no token: no call, signed out", null, JSON.stringify(user), "accept", false, null, true],
    ["an empty token counts as none", "", JSON.stringify(user), "accept", false, null, true],
    ["an accepted token with a user ensures its collection", "t", JSON.stringify(user), "accept", true, ["user_1a2b3c"], true],
    ["an accepted token without a user starts nothing", "t", null, "accept", true, [], true],
    ["a refused token removes both keys", "t", JSON.stringify(user), "refuse", false, [], false],
    ["a stored user that is not JSON removes both keys", "t", "{not json", "accept", false, [], false],
    ["a stored user that is not a record removes both keys", "t", "[1]", "accept", false, [], false],
    ["a stored null removes both keys", "t", "null", "accept", false, [], false],
    ["a stored user without an id removes both keys", "t", "{}", "accept", false, [], false],
    ["a stored user whose id is not text removes both keys", "t", '{"id":5}', "accept", false, [], false],
  ])("%s", async (_name, token, stored, answer, signedIn, collectionFor, kept) => {
    if (token !== null) localStorage.setItem(storageKeys.authToken, token);
    if (stored !== null) localStorage.setItem(storageKeys.user, stored);
    const deps = depsWith(async () => {
      if (answer === "refuse") throw new Error("JWT error: InvalidSignature");
      return { ...user, username: "renamed" };
    });

    expect(await checkStoredSession(deps)).toBe(signedIn);

    if (collectionFor === null) expect(deps.getCurrentUser).not.toHaveBeenCalled();
    else expect(deps.getCurrentUser).toHaveBeenCalledWith(token);
    expect(deps.ensureCollection.mock.calls.map(([id]) => id)).toEqual(collectionFor ?? []);
    expect(localStorage.getItem(storageKeys.authToken) !== null).toBe(kept && token !== null);
    expect(localStorage.getItem(storageKeys.user)).toBe(kept ? stored : null);
  });

  it("does not write back the account the native side answered", async () => {
    localStorage.setItem(storageKeys.authToken, "t");
    localStorage.setItem(storageKeys.user, JSON.stringify(user));
    await checkStoredSession(depsWith(async () => ({ ...user, username: "renamed" })));
    expect(authService.getUser()).toEqual(user);
  });

  it("logs a failed collection and stays signed in", async () => {
    localStorage.setItem(storageKeys.authToken, "t");
    localStorage.setItem(storageKeys.user, JSON.stringify(user));
    const deps = depsWith(async () => user);
    const failure = new Error("offline");
    deps.ensureCollection.mockRejectedValue(failure);
    expect(await checkStoredSession(deps)).toBe(true);
    await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith("Failed to ensure collection:", failure));
  });
});

describe("startCollectionAfterSignIn", () => {
  it("keeps the session when the stored user cannot be read", () => {
    localStorage.setItem(storageKeys.user, "{not json");
    const deps = depsWith(async () => user);
    expect(() => startCollectionAfterSignIn(deps)).not.toThrow();
    expect(deps.ensureCollection).not.toHaveBeenCalled();
    expect(console.error).toHaveBeenCalledWith("Failed to ensure collection:", expect.any(SyntaxError));
  });
});

describe("gateScreen", () => {
  it.each([
    [{ checking: true, signedIn: true, accountPage: "signup" as const }, "loading"],
    [{ checking: false, signedIn: true, accountPage: "signup" as const }, "frame"],
    [{ checking: false, signedIn: false, accountPage: "signup" as const }, "signup"],
    [{ checking: false, signedIn: false, accountPage: "login" as const }, "login"],
  ])("%j shows %s", (state, screen) => {
    expect(gateScreen(state)).toBe(screen);
  });
});

describe("registerRequestOf", () => {
  it("sends the fields as typed and leaves out an empty full name", () => {
    const typed = { username: " Ada ", email: "A@B.c", password: "x", fullName: "" };
    expect(registerRequestOf(typed)).toStrictEqual({ username: " Ada ", email: "A@B.c", password: "x" });
    expect(registerRequestOf({ ...typed, fullName: "אדה 🙂" })).toStrictEqual({
      username: " Ada ",
      email: "A@B.c",
      password: "x",
      full_name: "אדה 🙂",
    });
  });
});
