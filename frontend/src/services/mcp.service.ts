import { authService } from "./auth.service";
import { invoke } from "./bridge";
import { fetchGitHubUser } from "./github.service";

// A stored connection as the native side sends it; the tokens never come back.
export interface McpConnection {
  id: number;
  user_id: string;
  provider: string;
  provider_user_id: string;
  provider_username: string | null;
  token_expires_at: string | null;
  provider_data: unknown;
  created_at: string;
  updated_at: string;
}

export interface CreateMcpAuthRequest {
  provider: string;
  provider_user_id: string;
  provider_username?: string | null;
  access_token: string;
  refresh_token?: string | null;
  token_expires_at?: string | null;
  provider_data: unknown;
}

export interface UpdateMcpAuthRequest {
  access_token?: string | null;
  refresh_token?: string | null;
  token_expires_at?: string | null;
  provider_data?: unknown;
}

// Refusals pass on as the native side's plain text, logged under the method's own line.
async function call<T>(command: string, args: Record<string, unknown>, failureLine: string): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (error) {
    console.error(failureLine, error);
    throw error;
  }
}

// The client of the service-connection commands; the session token is read at every call.
export class mcpService {
  static getConnections(userId: string) {
    return call<McpConnection[]>(
      "get_mcp_connections",
      { token: authService.getToken(), userId },
      "Failed to get MCP connections:",
    );
  }

  static getConnection(userId: string, provider: string) {
    return call<McpConnection | null>(
      "get_mcp_connection",
      { token: authService.getToken(), userId, provider },
      "Failed to get " + provider + " connection:",
    );
  }

  static createConnection(userId: string, request: CreateMcpAuthRequest) {
    return call<McpConnection>(
      "create_mcp_connection",
      { token: authService.getToken(), userId, request },
      "Failed to create MCP connection:",
    );
  }

  static updateConnection(userId: string, provider: string, request: UpdateMcpAuthRequest) {
    return call<McpConnection>(
      "update_mcp_connection",
      { token: authService.getToken(), userId, provider, request },
      "Failed to update " + provider + " connection:",
    );
  }

  static deleteConnection(userId: string, provider: string) {
    return call<string>(
      "delete_mcp_connection",
      { token: authService.getToken(), userId, provider },
      "Failed to delete " + provider + " connection:",
    );
  }

  // Answers false for a refused token and for a refused call alike.
  static async testConnection(provider: string, accessToken: string): Promise<boolean> {
    try {
      return (await invoke<unknown>("test_mcp_connection", { provider, accessToken })) === true;
    } catch (error) {
      console.error("Failed to test " + provider + " connection:", error);
      return false;
    }
  }

  // The native side tests the token, GitHub names its account, and only then is it stored.
  static async connectGitHub(userId: string, accessToken: string): Promise<McpConnection> {
    if (!(await mcpService.testConnection("github", accessToken))) throw new Error("Invalid GitHub token");
    const user = await fetchGitHubUser(accessToken);
    return mcpService.createConnection(userId, {
      provider: "github",
      provider_user_id: String(user.id),
      provider_username: user.login,
      access_token: accessToken,
      provider_data: { login: user.login, name: user.name, email: user.email, avatar_url: user.avatar_url },
    });
  }

  static async disconnect(userId: string, provider: string): Promise<void> {
    await mcpService.deleteConnection(userId, provider);
  }
}
