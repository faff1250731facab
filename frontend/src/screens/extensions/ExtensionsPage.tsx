import { CircleCheck, CircleX, LoaderCircle, Plug, Trash2 } from "lucide-react";
import { Alert, AlertDescription } from "../../components/ui/alert";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { Input } from "../../components/ui/input";
import type { McpConnection } from "../../services/mcp.service";
import { accountLine, githubTokenPage, hasGitHubConnection, showsGitHubMark } from "./connections";
import { GitHubMark } from "./GitHubMark";
import { useConnections } from "./use-connections";

const cardColours = "dark:border-neutral-700 dark:bg-neutral-800";
const sectionHeading = "mb-4 text-xl font-semibold text-neutral-900 dark:text-white";
const iconBox = "rounded-lg bg-neutral-100 p-2 dark:bg-neutral-700";

function ConnectionCard({ connection, onDisconnect }: { connection: McpConnection; onDisconnect: () => void }) {
  return (
    <Card className={cardColours}>
      <CardContent className="flex items-center justify-between p-4">
        <div className="flex min-w-0 items-center gap-3">
          <div className={iconBox}>
            {showsGitHubMark(connection.provider) ? <GitHubMark className="size-5" /> : <Plug className="size-5" />}
          </div>
          <div dir="auto" className="min-w-0 break-words">
            <div className="font-medium capitalize text-neutral-900 dark:text-white">{connection.provider}</div>
            <div className="text-sm text-neutral-600 dark:text-neutral-400">{accountLine(connection)}</div>
          </div>
        </div>
        <Button
          variant="ghost"
          size="sm"
          onClick={onDisconnect}
          className="text-red-600 hover:bg-red-50 hover:text-red-700 dark:hover:bg-red-950"
        >
          <Trash2 className="mr-2 size-4" />
          Disconnect
        </Button>
      </CardContent>
    </Card>
  );
}

export function ExtensionsPage() {
  const { connections, loading, token, setToken, connecting, error, success, connect, disconnect } = useConnections();

  if (loading) {
    return (
      <div className="flex h-full w-full flex-1 items-center justify-center bg-neutral-50 dark:bg-neutral-900">
        <LoaderCircle role="status" aria-label="Loading" className="size-8 animate-spin text-neutral-600 dark:text-neutral-400" />
      </div>
    );
  }

  return (
    <div className="h-full w-full flex-1 overflow-y-auto bg-neutral-50 dark:bg-neutral-900">
      <div className="mx-auto max-w-4xl p-8">
        <div className="mb-8">
          <h1 className="mb-2 text-left! text-3xl font-bold text-neutral-900 dark:text-white">MCP Server Authentication</h1>
          <p className="text-neutral-600 dark:text-neutral-400">Connect external services to enhance your AI capabilities</p>
        </div>

        {error && (
          <Alert variant="destructive" className="mb-6">
            <CircleX className="size-4" />
            <AlertDescription>{error}</AlertDescription>
          </Alert>
        )}
        {success && (
          <Alert className="mb-6 border-green-500 bg-green-50 text-green-600 dark:bg-green-950 dark:text-green-400 [&>svg]:text-green-600 dark:[&>svg]:text-green-400">
            <CircleCheck className="size-4" />
            <AlertDescription>{success}</AlertDescription>
          </Alert>
        )}

        {connections.length > 0 && (
          <section className="mb-8">
            <h2 className={sectionHeading}>Connected Services</h2>
            <div className="space-y-3">
              {connections.map((connection) => (
                <ConnectionCard
                  key={connection.id}
                  connection={connection}
                  onDisconnect={() => void disconnect(connection.provider)}
                />
              ))}
            </div>
          </section>
        )}

        <section>
          <h2 className={sectionHeading}>Available MCP Servers</h2>
          <Card className={cardColours}>
            <CardHeader>
              <div className="flex items-center gap-3">
                <div className={iconBox}>
                  <GitHubMark className="size-6" />
                </div>
                <div>
                  <CardTitle className="text-lg">GitHub MCP Server</CardTitle>
                  <CardDescription>Connect GitHub to access repositories and code through AI</CardDescription>
                </div>
              </div>
            </CardHeader>
            <CardContent>
              {hasGitHubConnection(connections) ? (
                <div className="flex items-center gap-2 text-green-600 dark:text-green-400">
                  <CircleCheck className="size-4" />
                  <span className="text-sm font-medium">Connected</span>
                </div>
              ) : (
                // A form, so that Enter in the token field connects as the button does.
                <form
                  className="space-y-3"
                  onSubmit={(event) => {
                    event.preventDefault();
                    void connect();
                  }}
                >
                  <Input
                    type="password"
                    aria-label="GitHub Personal Access Token"
                    placeholder="Enter GitHub Personal Access Token"
                    value={token}
                    onChange={(event) => setToken(event.target.value)}
                    className="dark:border-neutral-600 dark:bg-neutral-700"
                  />
                  <div className="flex items-start gap-2">
                    <Button
                      type="submit"
                      disabled={connecting || !token.trim()}
                      className="bg-neutral-900 text-white hover:bg-neutral-800 dark:bg-white dark:text-neutral-900 dark:hover:bg-neutral-200"
                    >
                      {connecting ? (
                        <>
                          <LoaderCircle className="mr-2 size-4 animate-spin" />
                          Connecting...
                        </>
                      ) : (
                        "Connect GitHub"
                      )}
                    </Button>
                    <a
                      href={githubTokenPage}
                      target="_blank"
                      rel="noopener noreferrer"
                      className="mt-2 text-sm text-blue-600 hover:underline dark:text-blue-400"
                    >
                      Get a token →
                    </a>
                  </div>
                  <p className="text-xs text-neutral-500 dark:text-neutral-400">
                    Required scopes: <code className="rounded bg-neutral-100 px-1 py-0.5 dark:bg-neutral-700">repo</code>,{" "}
                    <code className="rounded bg-neutral-100 px-1 py-0.5 dark:bg-neutral-700">user</code>
                  </p>
                </form>
              )}
            </CardContent>
          </Card>
        </section>
      </div>
    </div>
  );
}
