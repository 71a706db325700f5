// Writes the interface's pictures from the icon table at build time and serves the same
// files to the development server, so that no view refers to an icon package directly.
import { readFileSync } from "node:fs";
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

function licence(name: string): string {
  const dir = packageDir(name);
  for (const file of ["LICENSE", "LICENSE.md", "LICENSE.txt", "OFL.txt"]) {
    try {
      return readFileSync(join(dir, file), "utf8");
    } catch {
      // try the next name
    }
  }
  return `${name}: see the package's own notice.`;
}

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
  const licensed = [
    ...Object.values(iconPackages),
    "@fontsource-variable/inter",
    "@fontsource/pixelify-sans",
  ];
  for (const name of licensed)
    files.set(`assets/licenses/${name.replace(/[@/]/g, "_")}.txt`, licence(name));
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
    generateBundle() {
      for (const [fileName, source] of all()) this.emitFile({ type: "asset", fileName, source });
    },
  };
}
