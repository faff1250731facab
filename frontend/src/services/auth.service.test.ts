// @vitest-environment jsdom
import { beforeEach, expect, it } from "vitest";
import { authService } from "./auth.service";
import { storageKeys } from "./storage";

const user = { id: "user_1", email: "a@b.c", username: "ada", full_name: null, avatar_url: null, is_verified: false, is_active: true };

beforeEach(() => localStorage.clear());

// What is stored under `user`, who is signed in, and whether getUser fails on it.
it.each<[string, string | null, unknown, "fails" | "answers"]>([
  ["nothing stored", null, null, "answers"],
  ["an empty text", "", null, "answers"],
  ["text that is not JSON", "{not json", null, "fails"],
  ["null", "null", null, "fails"],
  ["a list", "[1]", null, "fails"],
  ["a list holding a user", JSON.stringify([user]), null, "fails"],
  ["a number", "5", null, "fails"],
  ["a record without an id", "{}", null, "fails"],
  ["a numeric id", '{"id":5}', null, "fails"],
  ["an empty id", '{"id":""}', null, "fails"],
  ["an id that is a record", '{"id":{"x":1}}', null, "fails"],
  ["a text id alone", '{"id":"user_a"}', { id: "user_a" }, "answers"],
  ["a whole user", JSON.stringify(user), user, "answers"],
  ["a user whose shown fields are not text", '{"id":"user_b","username":{"x":1}}', { id: "user_b", username: { x: 1 } }, "answers"],
])("%s", (_name, stored, signedIn, getUser) => {
  if (stored !== null) localStorage.setItem(storageKeys.user, stored);
  expect(authService.signedInUser()).toEqual(signedIn);
  if (getUser === "fails") expect(() => authService.getUser()).toThrow();
  else expect(authService.getUser()).toEqual(signedIn);
});
