// The processes the tests look at: the program under the driver, and its page processes.
import { execFileSync } from "node:child_process";

// The children of the process with that command name; none when it has no child left, for which
// ps answers 1.
export function childrenOf(pid, name) {
  let listed = "";
  try {
    listed = execFileSync("ps", ["-o", "pid=,comm=", "--ppid", String(pid)]).toString();
  } catch {}
  return listed
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter(([, comm]) => comm === name)
    .map(([child]) => Number(child));
}

export const programOf = (driver) => childrenOf(driver.pid, "wexo-ai")[0];
export const pagesOf = (program) => childrenOf(program, "WebKitWebProces");
