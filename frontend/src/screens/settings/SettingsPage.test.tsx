// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { storageKeys } from "../../services/storage";
import { SettingsPage } from "./SettingsPage";

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const damaged = JSON.stringify({
  id: "user_abc123",
  username: { x: 1 },
  email: ["a@b.c"],
  full_name: 7,
  is_verified: "yes",
  is_active: true,
});

it.each<[string, string | null, string[], string[], boolean]>([
  // name, stored user, texts shown, texts not shown, "Failed to load user info:" logged
  ["a user whose shown fields are not text", damaged, ["Account Settings", "user_abc123", "Username", "Active"], ["Full Name", "Verified"], false],
  ["nothing stored", null, ["User not found"], ["Account Settings"], false],
  ["text that is not JSON", "{not json", ["User not found"], ["Account Settings"], true],
  ["a record without an id", "{}", ["User not found"], ["Account Settings"], true],
  ["null", "null", ["User not found"], ["Account Settings"], true],
])("%s", (_name, stored, shown, hidden, logged) => {
  if (stored !== null) localStorage.setItem(storageKeys.user, stored);
  const text = render(<SettingsPage />).container.textContent ?? "";
  for (const expected of shown) expect(text).toContain(expected);
  for (const absent of hidden) expect(text).not.toContain(absent);
  const lines = vi.mocked(console.error).mock.calls.filter(([line]) => line === "Failed to load user info:");
  expect(lines.length > 0).toBe(logged);
});
