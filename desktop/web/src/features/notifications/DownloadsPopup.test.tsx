import { cleanup, screen } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { installPreviewBridge } from "../../preview/fakeBridge";
import { renderLauncher } from "../../testing/launcherWindow";

const styles = join(dirname(fileURLToPath(import.meta.url)), "../../styles");

/** The element that holds `text` itself, outside what only assistive technology reads. */
function holderOf(root: Element, text: string): HTMLElement {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement!;
    if (node.textContent === text && !parent.closest(".sr-only")) return parent;
  }
  throw new Error(`No ${text}`);
}

describe("the toolbar's download chip", () => {
  afterEach(() => {
    cleanup();
    document.head.replaceChildren();
    delete window.__ORVANE__;
  });

  it("cuts a title too long for it with an ellipsis", async () => {
    const style = document.createElement("style");
    style.textContent = ["frame.css", "content.css"]
      .map((name) => readFileSync(join(styles, name), "utf8"))
      .join("\n");
    document.head.append(style);
    installPreviewBridge("full");
    renderLauncher("/");
    const chip = await screen.findByRole("button", { name: /^Downloads, / });
    // A browser draws the ellipsis only in a block that holds the text and clips it.
    const holder = getComputedStyle(holderOf(chip, "Valley Life"));
    expect(["block", "inline-block"]).toContain(holder.display);
    expect(holder.overflow).toBe("hidden");
    expect(holder.whiteSpace).toBe("nowrap");
    expect(holder.textOverflow).toBe("ellipsis");
  });
});
