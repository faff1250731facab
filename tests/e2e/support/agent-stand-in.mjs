// A local stand-in of the hosted agent service: checks X-API-Key, answers the pages' CORS
// preflight, records every request and answers each route from a per-test script.
//
//   const agent = await startAgentStandIn({ apiKey });
//   agent.script("check", { status: 500, body: "down" });          // every later check
//   agent.scriptOnce("stream", { chunks: ["data: {\"type\":\"content\",", "\"content\":\"Hi\"}\n"] });
//   await agent.waitForRequest("create");
//   agent.requests("insert")[0].json;
//   const release = agent.holdOnce("insert");                      // the next insert waits
//
// A reply is { status, body, headers, chunks, fail, until }: `until` is a promise awaited before
// anything is sent; `body` is a text, a Buffer or a value sent as JSON; `chunks` (texts, Buffers, { delay } in ms, or { until } a promise the test
// settles when it is ready for the rest) are written one by one, so a test
// can split a line or a multi-byte character; `end: "destroy"` cuts the connection after the
// chunks; `fail: "destroy"` cuts it before any reply.
import { createServer } from "node:http";
import { setTimeout as sleep } from "node:timers/promises";

export const appOrigin = "wexo://localhost";

const routes = [
  { name: "transcribe", method: "POST", match: (path) => path === "/transcribe-enhance" },
  { name: "insert", method: "POST", match: (path) => path === "/opensearch/document/insert" },
  { name: "check", method: "GET", match: (path) => path.startsWith("/opensearch/collection/check/") },
  { name: "create", method: "POST", match: (path) => path === "/opensearch/collection/create" },
  { name: "stream", method: "POST", match: (path) => path === "/agent/stream" },
  { name: "invoke", method: "POST", match: (path) => path === "/agent/invoke" },
];

export const defaultReplies = {
  transcribe: { body: { enhanced_text: "Stand-in transcript" } },
  insert: { body: { success: true } },
  check: { body: { exists: false } },
  create: { body: { success: true } },
  stream: {
    headers: { "content-type": "text/event-stream" },
    chunks: ['data: {"type":"content","content":"Stand-in reply"}\n\n', "data: [DONE]\n\n"],
  },
  invoke: { body: { response: "Stand-in reply" } },
};

const corsHeaders = {
  "access-control-allow-origin": appOrigin,
  "access-control-allow-methods": "GET, POST, OPTIONS",
  "access-control-allow-headers": "authorization, user-agent, x-api-key, content-type",
  "access-control-expose-headers": "*",
  "access-control-max-age": "0",
};

export async function startAgentStandIn({ apiKey = process.env.WEXO_AGENT_API_KEY ?? "agent-key-s3cr3t" } = {}) {
  const recorded = [];
  const scripted = new Map();
  const once = new Map();
  const waiters = new Set();

  const server = createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const url = new URL(req.url, "http://stand-in");
    const route = routes.find((r) => r.method === req.method && r.match(url.pathname));
    const entry = {
      route: req.method === "OPTIONS" ? "preflight" : (route?.name ?? "unknown"),
      method: req.method,
      path: url.pathname,
      headers: req.headers,
      body: Buffer.concat(chunks),
    };
    entry.text = entry.body.toString("utf8");
    entry.json = parseJson(entry.headers["content-type"], entry.text);
    entry.parts = parseMultipart(entry.headers["content-type"], entry.body);
    recorded.push(entry);
    for (const waiter of waiters) waiter();

    if (req.method === "OPTIONS") {
      res.writeHead(204, corsHeaders).end();
      return;
    }
    if (req.headers["x-api-key"] !== apiKey) {
      send(res, { status: 401, body: { detail: "Invalid API key" } });
      return;
    }
    if (!route) {
      send(res, { status: 404, body: { detail: "Not Found" } });
      return;
    }
    const queued = once.get(route.name);
    const reply = queued?.length ? queued.shift() : (scripted.get(route.name) ?? defaultReplies[route.name]);
    await send(res, reply);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));

  const requests = (route) => recorded.filter((r) => (route ? r.route === route : r.route !== "preflight"));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    apiKey,
    requests,
    preflights: () => requests("preflight"),
    script(route, reply) {
      scripted.set(route, reply);
    },
    scriptOnce(route, reply) {
      once.set(route, [...(once.get(route) ?? []), reply]);
    },
    // The route's next request gets its reply (the default one when none is given), status line
    // and all, only once the returned function is called.
    holdOnce(route, reply = defaultReplies[route]) {
      let release;
      const until = new Promise((resolve) => (release = resolve));
      this.scriptOnce(route, { ...reply, until });
      return release;
    },
    reset() {
      recorded.length = 0;
      scripted.clear();
      once.clear();
    },
    // Resolves with the route's requests once there are at least `count` of them.
    async waitForRequest(route, count = 1, timeout = 10000) {
      const until = Date.now() + timeout;
      while (requests(route).length < count) {
        if (Date.now() > until) {
          throw new Error(`stand-in got ${requests(route).length} ${route} requests, wanted ${count}`);
        }
        await new Promise((resolve) => {
          const wake = () => {
            waiters.delete(wake);
            resolve();
          };
          waiters.add(wake);
          setTimeout(wake, 100);
        });
      }
      return requests(route);
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

async function send(res, { status = 200, body, headers = {}, chunks, end, fail, until }) {
  await until;
  if (fail === "destroy") {
    res.socket.destroy();
    return;
  }
  const all = { ...corsHeaders, ...headers };
  if (chunks) {
    res.writeHead(status, { "content-type": "text/plain; charset=utf-8", ...all });
    res.flushHeaders();
    for (const chunk of chunks) {
      if (chunk && typeof chunk === "object" && "delay" in chunk) await sleep(chunk.delay);
      else if (chunk && typeof chunk === "object" && "until" in chunk) await chunk.until;
      else res.write(chunk);
    }
    if (end === "destroy") res.socket.destroy();
    else res.end();
    return;
  }
  const isRaw = typeof body === "string" || Buffer.isBuffer(body);
  const payload = body === undefined ? "" : isRaw ? body : JSON.stringify(body);
  const type = isRaw ? "text/plain; charset=utf-8" : "application/json";
  res.writeHead(status, { "content-type": type, ...all }).end(payload);
}

function parseJson(type, text) {
  if (!type?.includes("application/json")) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// Splits a multipart/form-data body into { name, filename, type, data } parts.
function parseMultipart(type, body) {
  const boundary = /multipart\/form-data;.*boundary=(?:"([^"]+)"|([^;]+))/i.exec(type ?? "");
  if (!boundary) return undefined;
  const marker = Buffer.from(`--${boundary[1] ?? boundary[2]}`);
  const parts = [];
  let at = body.indexOf(marker);
  while (at !== -1) {
    const start = at + marker.length;
    if (body.subarray(start, start + 2).toString() === "--") break;
    const next = body.indexOf(marker, start);
    if (next === -1) break;
    const part = body.subarray(start + 2, next - 2);
    const split = part.indexOf("\r\n\r\n");
    const head = part.subarray(0, split).toString("utf8");
    const disposition = /content-disposition:([^\r\n]*)/i.exec(head)?.[1] ?? "";
    parts.push({
      name: /\bname="([^"]*)"/.exec(disposition)?.[1],
      filename: /\bfilename="([^"]*)"/.exec(disposition)?.[1],
      type: /content-type:\s*([^\r\n]*)/i.exec(head)?.[1],
      data: part.subarray(split + 4),
    });
    at = next;
  }
  return parts;
}
