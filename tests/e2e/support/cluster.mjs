// A PostgreSQL cluster of a test's own, with the schema loaded, for a program that the test
// watches while the database goes away and comes back; stopping it touches no other test. The
// server binaries are the ones services.sh names (WEXO_PG_BIN); the cluster runs as the user
// postgres when the tests run as root, as the services' cluster does.
import { execFileSync } from "node:child_process";
import { chownSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir, userInfo } from "node:os";
import { join } from "node:path";

import { freePort } from "./webdriver.mjs";

const bin = process.env.WEXO_PG_BIN ?? "/usr/lib/postgresql/15/bin";
const schema = new URL("../../../db/schema.sql", import.meta.url).pathname;
const asRoot = userInfo().uid === 0;

function run(program, args) {
  const [command, all] = asRoot ? ["runuser", ["-u", "postgres", "--", program, ...args]] : [program, args];
  // From /, which postgres can reach when the checkout is private: its tools change back to the
  // folder they started in.
  return execFileSync(command, all, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], cwd: asRoot ? "/" : undefined });
}

export async function ownCluster() {
  const folder = mkdtempSync(join(tmpdir(), "wexo-e2e-pg-"));
  if (asRoot) {
    const postgres = Number(execFileSync("id", ["-u", "postgres"], { encoding: "utf8" }));
    chownSync(folder, postgres, postgres);
  }
  const data = join(folder, "data");
  const port = await freePort();
  run(`${bin}/initdb`, ["-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--no-locale", "--no-sync", "-N"]);
  const options = `-k ${folder} -p ${port} -c listen_addresses=127.0.0.1 -c fsync=off`;
  const psql = (...args) =>
    execFileSync("psql", ["-h", folder, "-p", String(port), "-U", "postgres", "-q", "-v", "ON_ERROR_STOP=1", ...args], {
      encoding: "utf8",
    });
  const cluster = {
    url: `postgresql://postgres@127.0.0.1:${port}/postgres`,
    start: () => run(`${bin}/pg_ctl`, ["-D", data, "-l", join(folder, "log"), "-w", "-o", options, "start"]),
    // Fast: the server ends the program's open connections too.
    stop: () => run(`${bin}/pg_ctl`, ["-D", data, "-m", "fast", "-w", "stop"]),
    sql: (statement) => psql("-At", "-c", statement).trim(),
    remove() {
      try {
        cluster.stop();
      } catch {
        // Stopped already.
      }
      rmSync(folder, { recursive: true, force: true });
    },
    // Runs `body` with the server stopped and starts it again however `body` ends.
    async away(body) {
      cluster.stop();
      try {
        return await body();
      } finally {
        cluster.start();
      }
    },
  };
  cluster.start();
  psql("-f", schema);
  return cluster;
}
