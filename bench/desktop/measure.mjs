// What the desktop measurements share: when a process started, and the memory of a process tree.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { descendants } from "../../tests/e2e/launcher.mjs";

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

/** When process `pid` started, in milliseconds since the epoch (to the system's clock tick). */
export function startedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const started = (Number(fields[19]) / ticksPerSecond) * 1000; // since boot
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;
  return Date.now() - (uptime - started);
}

/** The proportional set size of `pid` and every process below it but `except`, in bytes. */
export function treeMemory(pid, except = () => false) {
  const processes = [{ pid, name: "" }, ...descendants(pid)].filter((entry) => !except(entry));
  let total = 0;
  for (const { pid: each } of processes) {
    try {
      const rollup = readFileSync(`/proc/${each}/smaps_rollup`, "utf8");
      total += Number(rollup.match(/^Pss:\s+(\d+) kB/m)[1]) * 1024;
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
