// A PostgreSQL cluster of a test's own, with the schema and the program's role loaded, for a
// program that the test watches while the database goes away and comes back; stopping it
// touches no other test. The server binaries are the ones services.sh names (WEXO_PG_BIN); the
// cluster runs as the user postgres when the tests run as root, as the services' cluster does,
// in a folder only its owner enters, and asks for passwords made for it, which it adds to the
// services' password file (PGPASSFILE), since the program is handed only its URL. It is removed
// when the file's run ends, pass or fail, if the test has not removed it before.
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { appendFileSync, chownSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir, userInfo } from "node:os";
import { join } from "node:path";

import { freePort } from "./webdriver.mjs";

const bin = process.env.WEXO_PG_BIN ?? "/usr/lib/postgresql/15/bin";
const sqlFile = (name) => new URL(`../../../db/${name}`, import.meta.url).pathname;
const asRoot = userInfo().uid === 0;
const postgresIds = () => ["-u", "-g"].map((flag) => Number(execFileSync("id", [flag, "postgres"], { encoding: "utf8" })));

function run(program, args) {
  const [command, all] = asRoot ? ["runuser", ["-u", "postgres", "--", program, ...args]] : [program, args];
  // From /, which postgres can reach when the checkout is private: its tools change back to the
  // folder they started in.
  return execFileSync(command, all, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], cwd: asRoot ? "/" : undefined });
}

export async function ownCluster() {
  const passfile = process.env.PGPASSFILE;
  if (!passfile) throw new Error("PGPASSFILE is not set: run the tests under tests/support/services.sh");
  // mkdtemp makes it 0700.
  const folder = mkdtempSync(join(tmpdir(), "wexo-e2e-pg-"));
  const owner = asRoot ? postgresIds() : null;
  if (owner) chownSync(folder, ...owner);
  const data = join(folder, "data");
  const remove = () => {
    try {
      run(`${bin}/pg_ctl`, ["-D", data, "-m", "immediate", "-w", "stop"]);
    } catch {
      // Stopped already, or never started.
    }
    rmSync(folder, { recursive: true, force: true });
  };
  process.once("exit", remove);
  const port = await freePort();
  const [admin, program] = [randomBytes(24).toString("hex"), randomBytes(24).toString("hex")];
  appendFileSync(passfile, `*:${port}:*:postgres:${admin}\n*:${port}:*:wexo_app:${program}\n`);
  const pwfile = join(folder, "pwfile");
  writeFileSync(pwfile, `${admin}\n`, { mode: 0o600 });
  if (owner) chownSync(pwfile, ...owner);
  run(`${bin}/initdb`, ["-D", data, "-U", "postgres", `--pwfile=${pwfile}`, "-A", "scram-sha-256", "-E", "UTF8",
    "--no-locale", "--no-sync", "-N"]);
  rmSync(pwfile);
  const options = `-k ${folder} -p ${port} -c listen_addresses=127.0.0.1 -c fsync=off`;
  const psql = (args, input) =>
    execFileSync("psql", ["-h", folder, "-p", String(port), "-U", "postgres", "-q", "-v", "ON_ERROR_STOP=1", ...args], {
      encoding: "utf8",
      input,
    });
  const cluster = {
    url: `postgresql://wexo_app@127.0.0.1:${port}/postgres`,
    start: () => run(`${bin}/pg_ctl`, ["-D", data, "-l", join(folder, "log"), "-w", "-o", options, "start"]),
    // Fast: the server ends the program's open connections too.
    stop: () => run(`${bin}/pg_ctl`, ["-D", data, "-m", "fast", "-w", "stop"]),
    sql: (statement) => psql(["-At", "-c", statement]).trim(),
    remove,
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
  psql(["-f", sqlFile("schema.sql"), "-f", sqlFile("app-role.sql")]);
  // On stdin, and kept out of the server's log should it fail.
  psql([], `SET log_min_error_statement = panic;\nALTER ROLE wexo_app PASSWORD '${program}';\n`);
  return cluster;
}
