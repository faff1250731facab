// A local stand-in of GitHub's authenticated-user endpoint: it accepts one token, refuses every
// other, answers the pages' CORS preflight and records each request. The native token test
// comes without an Origin header, the page's own request with the page's origin.
//
//   const github = await startGitHubStandIn({ token: "ghp_…", user: { id: 1, login: "octo" } });
//   github.failOnce("page", { status: 500 });   // the page's next account request only
//   github.failOnce("native", "destroy");       // cut the next token test
import { createServer } from "node:http";

export const appOrigin = "wexo://localhost";

const corsHeaders = {
  "access-control-allow-origin": appOrigin,
  "access-control-allow-methods": "GET, OPTIONS",
  "access-control-allow-headers": "authorization, user-agent, x-api-key, content-type",
  "access-control-max-age": "0",
};

export async function startGitHubStandIn({ token, user }) {
  const recorded = [];
  const failures = { page: [], native: [] };

  const server = createServer((req, res) => {
    const fromPage = req.headers.origin === appOrigin;
    recorded.push({ method: req.method, path: req.url, headers: req.headers, fromPage });
    if (req.method === "OPTIONS") {
      res.writeHead(204, corsHeaders).end();
      return;
    }
    const headers = { "content-type": "application/json; charset=utf-8", ...(fromPage ? corsHeaders : {}) };
    const failure = req.method === "GET" ? failures[fromPage ? "page" : "native"].shift() : undefined;
    if (failure === "destroy") {
      req.socket.destroy();
    } else if (failure) {
      res.writeHead(failure.status, headers).end(JSON.stringify({ message: "Server Error" }));
    } else if (req.method !== "GET" || req.url !== "/user") {
      res.writeHead(404, headers).end(JSON.stringify({ message: "Not Found" }));
    } else if (req.headers.authorization !== `Bearer ${token}`) {
      res.writeHead(401, headers).end(JSON.stringify({ message: "Bad credentials" }));
    } else {
      res.writeHead(200, headers).end(JSON.stringify(user));
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));

  return {
    url: `http://127.0.0.1:${server.address().port}`,
    // The token tests of the native side and the account requests of the page, preflights apart.
    nativeRequests: () => recorded.filter((r) => !r.fromPage),
    pageRequests: () => recorded.filter((r) => r.fromPage && r.method === "GET"),
    preflights: () => recorded.filter((r) => r.method === "OPTIONS"),
    failOnce(side, failure) {
      failures[side].push(failure);
    },
    reset() {
      recorded.length = 0;
      failures.page.length = 0;
      failures.native.length = 0;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}
