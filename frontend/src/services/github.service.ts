import { nativeSettings } from "./settings";

// The account a personal access token belongs to, as GitHub's REST API tells it.
export interface GitHubUser {
  id: number;
  login: string;
  name: string | null;
  email: string | null;
  avatar_url: string;
}

// A request that cannot be made rejects with the web view's own error.
export async function fetchGitHubUser(accessToken: string): Promise<GitHubUser> {
  const response = await fetch(nativeSettings().githubApiBaseUrl.replace(/\/+$/, "") + "/user", {
    headers: { Authorization: "Bearer " + accessToken, "User-Agent": "wexo-ai" },
  });
  if (!response.ok) throw new Error("Failed to fetch GitHub user info");
  return (await response.json()) as GitHubUser;
}
