import { useCallback, useEffect, useState } from "react";
import { authService } from "../../services/auth.service";
import { mcpService, type McpConnection } from "../../services/mcp.service";
import { messageOf } from "./connections";

function userOrError(setError: (message: string) => void) {
  const user = authService.signedInUser();
  if (!user) setError("User not authenticated");
  return user;
}

// The screen's connections and its connect and disconnect actions, with their messages.
export function useConnections() {
  const [connections, setConnections] = useState<McpConnection[]>([]);
  const [loading, setLoading] = useState(true);
  const [token, setToken] = useState("");
  const [connecting, setConnecting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const user = userOrError(setError);
      if (user) setConnections(await mcpService.getConnections(user.id));
    } catch (failure) {
      console.error("Failed to load connections:", failure);
      setError("Failed to load connections");
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const connect = async () => {
    if (!token.trim()) {
      setError("Please enter a GitHub token");
      return;
    }
    setConnecting(true);
    setError(null);
    setSuccess(null);
    try {
      const user = userOrError(setError);
      if (!user) return;
      await mcpService.connectGitHub(user.id, token);
      setSuccess("GitHub connected successfully!");
      setToken("");
      await load();
    } catch (failure) {
      console.error("Failed to connect GitHub:", failure);
      setError(messageOf(failure, "Failed to connect GitHub"));
    } finally {
      setConnecting(false);
    }
  };

  const disconnect = async (provider: string) => {
    if (!confirm("Are you sure you want to disconnect " + provider + "?")) return;
    try {
      const user = userOrError(setError);
      if (!user) return;
      await mcpService.disconnect(user.id, provider);
      setSuccess(provider + " disconnected successfully");
      await load();
    } catch (failure) {
      console.error("Failed to disconnect " + provider + ":", failure);
      setError(messageOf(failure, "Failed to disconnect " + provider));
    }
  };

  return { connections, loading, token, setToken, connecting, error, success, connect, disconnect };
}
