// The stand-in services for a launcher under test: a folder of files served as the real hosts.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

const program = process.env.ORVANE_STANDIN_FILES;

/** Writes `body` (text, bytes or a record) as the answer to GET `address` under `hosts`. */
function place(hosts, address, body) {
  const url = new URL(address);
  const file = join(hosts, url.host, url.pathname);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(
    file,
    typeof body === "string" || Buffer.isBuffer(body) ? body : JSON.stringify(body),
  );
}

/**
 * Serves `files` ({"https://host/path": body}) and resolves to the environment a launcher needs
 * to reach them; `put` changes or adds a file while serving (on a host already served),
 * `requests` lists what was asked so far ("GET https://host/path status"), and `stop` ends it:
 * its promise resolves once the server has ended and its files are removed.
 */
export async function serveFiles(files) {
  const folder = mkdtempSync(join(tmpdir(), "orvane-standins-"));
  const hosts = join(folder, "hosts");
  mkdirSync(hosts, { recursive: true });
  for (const [address, body] of Object.entries(files)) place(hosts, address, body);
  const authority = join(folder, "authority.pem");
  const log = join(folder, "requests.log");
  const server = spawn(program, [hosts, authority, log], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const [proxy] = await createInterface({ input: server.stdout })
    [Symbol.asyncIterator]()
    .next()
    .then(({ value }) => [value]);
  return {
    env: { HTTPS_PROXY: proxy, ORVANE_TEST_CA: authority },
    put: (address, body) => place(hosts, address, body),
    requests: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
    stop: () => {
      const ended = new Promise((resolve) => {
        if (server.exitCode !== null || server.signalCode !== null) resolve();
        else server.once("exit", resolve);
      });
      server.stdin.end();
      return ended.then(() => rmSync(folder, { recursive: true, force: true }));
    },
  };
}
