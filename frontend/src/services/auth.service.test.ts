// @vitest-environment jsdom
import { beforeEach, expect, it } from "vitest";
import { authService } from "./auth.service";
import { storageKeys } from "./storage";

const user = { id: "user_1", email: "a@b.c", username: "ada", full_name: null, avatar_url: null, is_verified: false, is_active: true };

beforeEach(() => localStorage.clear());

it.each<[string, string | null, unknown]>([
  ["nothing stored", null, null],
  ["text that is not JSON", "{not json", null],
  ["JSON that is not a record", "[1]", null],
  ["a stored record", JSON.stringify(user), user],
])("storedUser: %s", (_name, stored, expected) => {
  if (stored !== null) localStorage.setItem(storageKeys.user, stored);
  expect(authService.storedUser()).toEqual(expected);
});
