import { fakeNativeSide } from "../../testing/nativeSide";
import { loadArtwork } from "./artwork";

interface Call {
  name: string;
  args: Record<string, unknown>;
}

/** The native side of artwork look-ups, answering from the given tables; provider icons wait
 * until `release` when `held` is set. */
function nativeArtwork(answers: {
  embedded?: Record<string, string>;
  icons?: Record<string, string | null | Error>;
  hashes?: Record<string, string>;
  held?: boolean;
}) {
  const calls: Call[] = [];
  const waiting: (() => void)[] = [];
  let running = 0;
  let most = 0;
  fakeNativeSide(async (name, args) => {
    calls.push({ name, args });
    const [file] = (args.filenames as string[] | undefined) ?? [];
    switch (name) {
      case "content_icons":
        return { [file!]: answers.embedded?.[file!] ?? null };
      case "content_identity_files":
        return [];
      case "identify_modrinth_projects": {
        const [hash] = args.hashes as string[];
        return answers.hashes?.[hash!] ? { [hash!]: answers.hashes[hash!] } : {};
      }
      case "provider_project_icon": {
        running += 1;
        most = Math.max(most, running);
        if (answers.held) await new Promise<void>((resolve) => waiting.push(resolve));
        running -= 1;
        const icon = answers.icons?.[args.project as string] ?? null;
        if (icon instanceof Error) throw icon.message;
        return icon;
      }
      default:
        return null;
    }
  });
  return {
    names: () => calls.map((call) => call.name),
    most: () => most,
    waiting: () => waiting.length,
    releaseAll: () => waiting.splice(0).forEach((resolve) => resolve()),
  };
}

const file = (key: string, fields: { project?: string; hash?: string } = {}) => ({
  key,
  filename: `${key}.jar`,
  ...fields,
});

describe("content artwork", () => {
  beforeAll(() => {
    // Every icon decodes at once here.
    HTMLImageElement.prototype.decode = () => Promise.resolve();
  });
  afterEach(() => {
    delete window.__ORVANE__;
  });

  it("takes a file's own icon without asking any provider", async () => {
    const native = nativeArtwork({ embedded: { "own.jar": "data:image/png;base64,AA" } });
    await expect(loadArtwork("i1", "mod", file("own", { project: "P1" }))).resolves.toBe(
      "data:image/png;base64,AA",
    );
    expect(native.names()).toEqual(["content_icons"]);
  });

  it("finds a CurseForge file's icon through Modrinth when its own project fails", async () => {
    const native = nativeArtwork({
      icons: {
        "cf:7": new Error("CurseForge is not configured"),
        M1: "https://cdn.example/m1.png",
      },
      hashes: { abc: "M1" },
    });
    await expect(
      loadArtwork("i2", "mod", file("cf", { project: "cf:7", hash: "abc" })),
    ).resolves.toBe("https://cdn.example/m1.png");
    expect(native.names()).toEqual([
      "content_icons",
      "provider_project_icon",
      "identify_modrinth_projects",
      "provider_project_icon",
    ]);
  });

  it("gives a Modrinth project without an icon no icon, without looking up its hash", async () => {
    const native = nativeArtwork({ icons: { M2: null } });
    await expect(
      loadArtwork("i3", "mod", file("bare", { project: "M2", hash: "def" })),
    ).resolves.toBe(null);
    expect(native.names()).not.toContain("identify_modrinth_projects");
  });

  it("runs at most four provider look-ups at once, the others as slots free", async () => {
    const native = nativeArtwork({ held: true });
    let settled = 0;
    for (let index = 0; index < 20; index += 1)
      void loadArtwork("i4", "mod", { key: `p${index}`, project: `P${index}` }).then(
        () => (settled += 1),
      );
    await vi.waitFor(() => expect(native.waiting()).toBe(4));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(native.waiting()).toBe(4);
    while (settled < 20) {
      native.releaseAll();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    expect(native.most()).toBe(4);
  });
});
