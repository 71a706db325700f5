// The stand-in services for a launcher under test: a folder of files served as the real hosts.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

const program = process.env.ORVANE_STANDIN_FILES;

/**
 * Serves `files` ({"https://host/path": body}) and resolves to the environment a launcher needs
 * to reach them, and `stop`.
 */
export async function serveFiles(files) {
  const folder = mkdtempSync(join(tmpdir(), "orvane-standins-"));
  for (const [address, body] of Object.entries(files)) {
    const url = new URL(address);
    const file = join(folder, "hosts", url.host, url.pathname);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, typeof body === "string" ? body : JSON.stringify(body));
  }
  mkdirSync(join(folder, "hosts"), { recursive: true });
  const authority = join(folder, "authority.pem");
  const server = spawn(program, [join(folder, "hosts"), authority], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const [proxy] = await createInterface({ input: server.stdout })
    [Symbol.asyncIterator]()
    .next()
    .then(({ value }) => [value]);
  return {
    env: { HTTPS_PROXY: proxy, ORVANE_TEST_CA: authority },
    stop: () => server.stdin.end(),
  };
}
