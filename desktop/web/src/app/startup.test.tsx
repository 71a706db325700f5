import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useStartupProgress } from "./startup";

function Progress({ fraction }: { fraction: number }) {
  useStartupProgress(fraction);
  return null;
}

/** The document's start-up screen and mount point, as the page holds them. */
function startupDocument() {
  document.body.innerHTML = `
    <div id="startup-screen" role="status">
      <div class="startup-progress" role="progressbar" aria-valuenow="0"><span></span></div>
    </div>
    <div id="root" data-starting inert></div>`;
}

const bar = () => document.querySelector(".startup-progress")?.getAttribute("aria-valuenow");
const frame = () => act(() => new Promise((resolve) => requestAnimationFrame(resolve)));

beforeEach(startupDocument);
afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
});

describe("start-up hand-off", () => {
  it("advances by quarters, never moves back, and hands over at the end", async () => {
    const { rerender } = render(<Progress fraction={0.25} />);
    await frame();
    expect(bar()).toBe("25");
    rerender(<Progress fraction={0.75} />);
    await frame();
    expect(bar()).toBe("75");
    rerender(<Progress fraction={0.5} />);
    await frame();
    expect(bar()).toBe("75");
    const root = document.getElementById("root")!;
    expect(root).toHaveAttribute("inert");
    rerender(<Progress fraction={1} />);
    await frame();
    expect(document.getElementById("startup-screen")).toBeNull();
    expect(root).not.toHaveAttribute("data-starting");
    expect(root).not.toHaveAttribute("inert");
  });

  it("does nothing once the screen is gone", async () => {
    document.getElementById("startup-screen")!.remove();
    render(<Progress fraction={1} />);
    await frame();
    expect(document.getElementById("root")).toHaveAttribute("inert");
  });
});
