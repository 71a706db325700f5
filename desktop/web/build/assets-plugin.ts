// Writes the interface's pictures from the icon table at build time and serves the same
// files to the development server, so that no view refers to an icon package directly.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import {
  actionIcons,
  brandMark,
  iconFiles,
  iconPackages,
  loaderMarks,
  providerMarks,
  type IconSource,
} from "../src/ui/icons/table";
import { previewPictures } from "../src/preview/pictures";

const modules = fileURLToPath(new URL("../node_modules/", import.meta.url));
const packageDir = (name: string) => join(modules, name);

function readSource(source: IconSource): string {
  switch (source.from) {
    case "drawn":
      return source.svg;
    case "material":
      return readFileSync(
        join(packageDir(iconPackages.material), "outlined", `${source.name}.svg`),
        "utf8",
      );
    case "lucide":
      return readFileSync(
        join(packageDir(iconPackages.lucide), "icons", `${source.name}.svg`),
        "utf8",
      )
        .replace(/<!--[\s\S]*?-->/g, "")
        .trim();
    case "simple":
      return readFileSync(
        join(packageDir(iconPackages.simple), "icons", `${source.name}.svg`),
        "utf8",
      )
        .replace(/<title>[\s\S]*?<\/title>/g, "")
        .trim();
  }
}

/** The markup between an SVG's opening and closing tags. */
function innerMarkup(svg: string): string {
  const open = svg.indexOf(">", svg.indexOf("<svg"));
  return svg.slice(open + 1, svg.lastIndexOf("</svg>")).trim();
}

/** The licence text a package ships, or nothing when it ships none. */
function licence(name: string): string | undefined {
  const dir = packageDir(name);
  const file = readdirSync(dir).find((entry) => /^(licen[cs]e|copying|ofl)(\.|$)/i.test(entry));
  return file && readFileSync(join(dir, file), "utf8");
}

/** The package that module `id` comes from, when it comes from one; the bundler's own helpers
 * ("\0vite/preload-helper.js") count as their package's. */
function packageOf(id: string): string | undefined {
  const path = id.split("?")[0] ?? "";
  const at = path.lastIndexOf("/node_modules/");
  if (at < 0) {
    const helper = /^\0([a-z][\w.-]*)\//.exec(path)?.[1];
    return helper && existsSync(join(packageDir(helper), "package.json")) ? helper : undefined;
  }
  const parts = path.slice(at + "/node_modules/".length).split("/");
  return parts[0]?.startsWith("@") ? `${parts[0]}/${parts[1]}` : parts[0];
}

/** The icon packages, whose pictures the plugin reads itself rather than through modules. */
const shippedPackages = Object.values(iconPackages);

/** Every shipped file, by its path below the site root. */
export function collectAssets(): Map<string, string> {
  const files = new Map<string, string>();
  for (const [name, source] of Object.entries(iconFiles))
    files.set(`assets/icons/${name}.svg`, readSource(source));
  for (const [name, source] of Object.entries(providerMarks))
    files.set(`assets/providers/${name}.svg`, readSource(source));
  for (const [name, source] of Object.entries(loaderMarks))
    files.set(`assets/loaders/${name}.svg`, readSource(source));
  files.set("assets/brand/mark.svg", readSource(brandMark));
  for (const [name, svg] of Object.entries(previewPictures))
    files.set(`assets/figma/iteration/${name}`, svg);
  return files;
}

const actionModule = "virtual:action-icons";

export function assetsPlugin(): Plugin {
  let files: Map<string, string> | undefined;
  const all = () => (files ??= collectAssets());
  return {
    name: "orvane-assets",
    resolveId(id) {
      return id === actionModule ? `\0${actionModule}` : undefined;
    },
    load(id) {
      if (id !== `\0${actionModule}`) return undefined;
      const drawings = Object.fromEntries(
        Object.entries(actionIcons).map(([name, source]) => [
          name,
          { markup: innerMarkup(readSource(source)), filled: source.from === "simple" },
        ]),
      );
      return `export default ${JSON.stringify(drawings)};`;
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const path = decodeURIComponent((request.url ?? "").split("?")[0] ?? "").replace(/^\//, "");
        const body = all().get(path);
        if (body === undefined) return next();
        response.setHeader("Content-Type", path.endsWith(".svg") ? "image/svg+xml" : "text/plain");
        response.end(body);
      });
    },
    generateBundle(_, bundle) {
      for (const [fileName, source] of all()) this.emitFile({ type: "asset", fileName, source });
      // Every package compiled into a script or stylesheet travels with its licence.
      const packages = new Set<string>(shippedPackages);
      for (const output of Object.values(bundle)) {
        const ids =
          output.type === "chunk"
            ? Object.keys(output.modules)
            : (output.originalFileNames ?? []).map((name) => `/${name}`);
        for (const id of ids) {
          const name = packageOf(id);
          if (name) packages.add(name);
        }
      }
      for (const name of [...packages].sort()) {
        const text = licence(name);
        if (text === undefined) this.error(`${name} ships no licence text`);
        const fileName = `assets/licenses/${name.replace(/[@/]/g, "_")}.txt`;
        this.emitFile({ type: "asset", fileName, source: text });
      }
    },
  };
}
