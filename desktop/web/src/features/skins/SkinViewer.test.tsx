import { act, render, screen, waitFor } from "@testing-library/react";
import { vi } from "vitest";
import type { SkinRenderer } from "./skinRenderer";
import { SkinViewer } from "./SkinViewer";

const renderers: { canvas: HTMLCanvasElement; lose: () => void; renderer: SkinRenderer }[] = [];

// The pictures and the renderer stand in for the network and WebGL: a skin whose address says
// "offline" cannot be loaded, any other draws.
vi.mock("./skinPictures", async (original) => ({
  ...(await original<typeof import("./skinPictures")>()),
  loadRendererScript: () => Promise.resolve({}),
  loadSkinImage: (url: string) =>
    url.includes("offline")
      ? Promise.reject(new Error("Skin image unavailable"))
      : Promise.resolve(new Image()),
  prepareSkinTexture: () => ({ texture: document.createElement("canvas"), legacy: false }),
  createRenderer: (canvas: HTMLCanvasElement, lose: () => void) => {
    const renderer: SkinRenderer = {
      dispose: vi.fn(),
      setCape: vi.fn(),
      setSkin: vi.fn(),
      setRotation: vi.fn(),
      setPaused: vi.fn(),
    };
    renderers.push({ canvas, lose, renderer });
    return Promise.resolve(renderer);
  },
}));

const rotation = () => screen.queryByRole("slider", { name: "Steve’s skin rotation" });

describe("the skin viewer", () => {
  beforeEach(() => void renderers.splice(0));

  it("shows a later skin in 3D again after one skin could not be loaded", async () => {
    const view = render(
      <SkinViewer skin={{ url: "https://textures/offline", model: "classic" }} name="Steve" />,
    );
    expect(await screen.findByText("Couldn’t load your skin.")).toBeInTheDocument();
    expect(rotation()).toBeNull();
    view.rerender(
      <SkinViewer skin={{ url: "https://textures/steve", model: "classic" }} name="Steve" />,
    );
    await waitFor(() => expect(rotation()).toHaveAttribute("data-ready"));
    const drawn = renderers.at(-1)!;
    expect(drawn.canvas.isConnected).toBe(true);
    expect(drawn.renderer.setSkin).toHaveBeenCalledTimes(1);
  });

  it("draws on a new renderer after the WebGL context was lost", async () => {
    const view = render(
      <SkinViewer skin={{ url: "https://textures/steve", model: "classic" }} name="Steve" />,
    );
    await waitFor(() => expect(rotation()).toHaveAttribute("data-ready"));
    act(() => renderers[0]!.lose());
    expect(document.querySelector(".flat-skin")).not.toBeNull();
    view.rerender(
      <SkinViewer skin={{ url: "https://textures/alex", model: "slim" }} name="Steve" />,
    );
    await waitFor(() => expect(rotation()).toHaveAttribute("data-ready"));
    expect(renderers).toHaveLength(2);
    expect(renderers[1]!.canvas.isConnected).toBe(true);
  });
});
