import { describe, expect, it } from "vitest";
import type { McpConnection } from "../../services/mcp.service";
import { accountLine, hasGitHubConnection, messageOf, showsGitHubMark } from "./connections";

const stored = (provider: string): McpConnection => ({
  id: 1,
  user_id: "user_ab12cd",
  provider,
  provider_user_id: "583231",
  provider_username: "octo",
  token_expires_at: null,
  provider_data: null,
  created_at: "2026-12-16T11:00:00Z",
  updated_at: "2026-12-16T11:00:00Z",
});

describe("accountLine", () => {
  it.each([
    { username: "octo", line: "@octo" },
    { username: null, line: "@583231" },
    { username: "", line: "@583231" },
  ])("$username gives $line", ({ username, line }) => {
    expect(accountLine({ provider_username: username, provider_user_id: "583231" })).toBe(line);
  });
});

describe("GitHub connections", () => {
  it.each([
    { provider: "github", mark: true, connected: true },
    { provider: "GitHub", mark: true, connected: false },
    { provider: "slack", mark: false, connected: false },
  ])("$provider: mark $mark, connected $connected", ({ provider, mark, connected }) => {
    expect(showsGitHubMark(provider)).toBe(mark);
    expect(hasGitHubConnection([stored(provider)])).toBe(connected);
  });
});

describe("messageOf", () => {
  it.each([
    { error: new Error("Invalid GitHub token"), shown: "Invalid GitHub token" },
    { error: new TypeError("Load failed"), shown: "Load failed" },
    { error: "Connection for github already exists", shown: "Failed to connect GitHub" },
    { error: new Error(""), shown: "Failed to connect GitHub" },
  ])("$error shows $shown", ({ error, shown }) => {
    expect(messageOf(error, "Failed to connect GitHub")).toBe(shown);
  });
});
