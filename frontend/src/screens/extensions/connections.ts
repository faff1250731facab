import type { McpConnection } from "../../services/mcp.service";

export const githubTokenPage = "https://github.com/settings/tokens/new?scopes=repo,user";

export function accountLine(connection: Pick<McpConnection, "provider_username" | "provider_user_id">): string {
  return "@" + (connection.provider_username || connection.provider_user_id);
}

export const showsGitHubMark = (provider: string) => provider.toLowerCase() === "github";

// Only a connection stored under exactly "github" counts as GitHub connected.
export const hasGitHubConnection = (connections: readonly McpConnection[]) =>
  connections.some((connection) => connection.provider === "github");

// A native refusal is a plain text without a message, so it shows the fallback.
export function messageOf(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : undefined;
  return message || fallback;
}
