// Skin pictures for the viewers: loading, the prepared texture, the flat front view and the
// renderer's script, fetched once on first use.
import {
  BAD_DIMENSIONS,
  HAT_AREA,
  fixSkinAlpha,
  flatPieces,
  hasTransparency,
  skinScale,
} from "../../lib/skinTexture";
import type { SkinView } from "../../bridge/records";
import type { RendererMode, SkinRenderer } from "./skinRenderer";

export interface PreparedTexture {
  texture: HTMLCanvasElement;
  legacy: boolean;
}

export const skinKey = (skin: SkinView) => `${skin.url}:${skin.model}`;

type RendererModule = typeof import("./skinRenderer");
let rendererScript: Promise<RendererModule> | undefined;

/** The renderer's own script, loaded once. A failed load may be tried again. */
export function loadRendererScript(): Promise<RendererModule> {
  rendererScript ??= import("./skinRenderer").catch((error: unknown) => {
    rendererScript = undefined;
    throw error;
  });
  return rendererScript;
}

export async function createRenderer(
  canvas: HTMLCanvasElement,
  onContextLost: () => void,
  mode: RendererMode,
): Promise<SkinRenderer> {
  return (await loadRendererScript()).createSkinRenderer(canvas, onContextLost, mode);
}

const abortError = () => new DOMException("Aborted", "AbortError");

/** Loads an image anonymously and without a referrer. */
export function loadSkinImage(url: string, signal?: AbortSignal): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(abortError());
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.referrerPolicy = "no-referrer";
    const detach = () => {
      image.onload = null;
      image.onerror = null;
      signal?.removeEventListener("abort", onAbort);
    };
    const onAbort = () => {
      detach();
      image.src = "";
      reject(abortError());
    };
    image.onload = () => {
      detach();
      resolve(image);
    };
    image.onerror = () => {
      detach();
      reject(new Error("Skin image unavailable"));
    };
    signal?.addEventListener("abort", onAbort);
    image.src = url;
  });
}

export const isAbort = (error: unknown) =>
  error instanceof DOMException && error.name === "AbortError";

/** Lays a skin out on a square canvas with a solid base layer. */
export function prepareSkinTexture(image: HTMLImageElement): PreparedTexture {
  const width = image.naturalWidth;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = width;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("Canvas unavailable");
  const { k, legacy } = skinScale(width, image.naturalHeight);
  context.drawImage(image, 0, 0);
  const pixels = context.getImageData(0, 0, width, width);
  fixSkinAlpha(pixels, k, legacy);
  context.putImageData(pixels, 0, 0);
  return { texture: canvas, legacy };
}

/** Draws the flat front view of a skin into a 1 : 2 canvas. */
export function drawFlatSkin(canvas: HTMLCanvasElement, image: HTMLImageElement, slim: boolean) {
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("Canvas is unavailable");
  const { k, legacy } = skinScale(image.naturalWidth, image.naturalHeight);
  if (!Number.isFinite(k)) throw new Error(BAD_DIMENSIONS);
  let hatShown = true;
  if (legacy) {
    const probe = document.createElement("canvas");
    probe.width = image.naturalWidth;
    probe.height = image.naturalHeight;
    const probeContext = probe.getContext("2d", { willReadFrequently: true });
    if (!probeContext) throw new Error("Canvas is unavailable");
    probeContext.drawImage(image, 0, 0);
    hatShown = hasTransparency(
      probeContext.getImageData(0, 0, probe.width, probe.height),
      k,
      HAT_AREA,
    );
  }
  const unit = canvas.width / 16;
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.imageSmoothingEnabled = false;
  for (const piece of flatPieces(slim, legacy, hatShown)) {
    const { source } = piece;
    const width = source.width * unit;
    const height = source.height * unit;
    context.save();
    if (piece.mirrored) {
      context.translate(piece.x * unit + width, piece.y * unit);
      context.scale(-1, 1);
    } else context.translate(piece.x * unit, piece.y * unit);
    context.drawImage(
      image,
      source.x * k,
      source.y * k,
      source.width * k,
      source.height * k,
      0,
      0,
      width,
      height,
    );
    context.restore();
  }
}
