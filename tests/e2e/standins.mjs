// The stand-in services for a launcher under test: the real hosts, answered on loopback.
import { spawn } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

const program = process.env.ORVANE_STANDIN_SERVICES;

/** Writes `body` (text, bytes or a record) as the answer to GET `address` under `hosts`. */
function place(hosts, address, body) {
  const url = new URL(address);
  const file = join(hosts, url.host, url.pathname);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(
    file,
    typeof body === "string" || Buffer.isBuffer(body)
      ? body
      : JSON.stringify(body),
  );
}

/**
 * Starts the stand-in services and resolves to the environment a launcher needs to reach them
 * (`env`), `ask(command)` for the program's commands (resolving to the answer's JSON), `put` to
 * change or add a file while serving (on a host already served), `requests` for the file requests
 * so far ("GET https://host/path status") and `stop`, which resolves once the services have
 * ended and their files are removed.
 *
 * - `files`: {"https://host/path": body} served as they are;
 * - `player`: a Microsoft account that owns the game, at the keyboard;
 * - `capes`: PNG files, each a cape of that player named after its file;
 * - `others`: names of more players who own the game, known to the friends service too;
 * - `game`: a version of the stand-in game, which opens a world and runs until stopped, or
 *   until its player quits it: a file named "standin-quit" in the instance's folder;
 * - `chatter`: how many lines of chatter that game prints first;
 * - `catalogues`: a CurseForge API key: the small stand-in Modrinth and CurseForge are served,
 *   CurseForge to requests with that key;
 * - `loaders`: one installable Fabric, Forge and NeoForge version for `game`, each playing it;
 * - `logPaste`: uploads to the log-paste service are answered;
 * - `accepting`: names among `others` who accept every friend request at once.
 */
export async function startServices({
  files = {},
  player,
  capes = [],
  others = [],
  game,
  chatter,
  catalogues,
  loaders,
  logPaste,
  accepting = [],
} = {}) {
  const folder = mkdtempSync(join(tmpdir(), "orvane-standins-"));
  const hosts = join(folder, "hosts");
  mkdirSync(hosts, { recursive: true });
  for (const [address, body] of Object.entries(files))
    place(hosts, address, body);
  const authority = join(folder, "authority.pem");
  const log = join(folder, "requests.log");
  const args = [authority, "--log", log, "--files", hosts];
  for (const name of others) args.push("--player", name);
  if (player) args.push("--player", player);
  for (const cape of capes) args.push("--cape", cape);
  if (chatter) args.push("--chatter", String(chatter));
  if (game) args.push("--game", game);
  if (catalogues) args.push("--catalogues", catalogues);
  if (loaders) args.push("--loaders", "on");
  if (logPaste) args.push("--log-paste", "on");
  for (const name of accepting) args.push("--accepting", name);
  const server = spawn(program, args, { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: server.stdout })[
    Symbol.asyncIterator
  ]();
  const proxy = (await lines.next()).value;
  let queue = Promise.resolve();
  const ask = (command) => {
    const answer = queue.then(async () => {
      server.stdin.write(command + "\n");
      return JSON.parse((await lines.next()).value);
    });
    queue = answer.catch(() => {});
    return answer;
  };
  const ended = new Promise((resolve) => server.on("exit", resolve));
  return {
    env: { HTTPS_PROXY: proxy, ORVANE_TEST_CA: authority },
    ask,
    put: (address, body) => place(hosts, address, body),
    requests: () =>
      existsSync(log)
        ? readFileSync(log, "utf8").split("\n").filter(Boolean)
        : [],
    stop: async () => {
      if (server.exitCode === null && server.signalCode === null) {
        server.stdin.end();
        const timer = setTimeout(() => server.kill(), 5000);
        await ended;
        clearTimeout(timer);
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

/** Serves `files` ({"https://host/path": body}) alone. */
export function serveFiles(files) {
  return startServices({ files });
}
