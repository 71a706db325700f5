// Colour-coded skins and a cape for the preview: every face of every box has a colour of its own
// (the hue says which side it is, the shade which part), a white top row shows which way is up and
// a black first pixel shows where its left edge lies. A picture of the model then tells at a
// glance whether each face sits upright on its proper side.
import { boxFaceRects, type Rect } from "../lib/skinTexture";

export type SampleSkin = "classic" | "slim" | "legacy";

// Face order of the rectangles: +x (left side), -x (right side), top, bottom, front, back.
const FACE_HUES = [120, 55, 185, 300, 0, 220];

interface Box {
  origin: [number, number];
  size: [number, number, number];
  shade: number;
}

function boxes(kind: SampleSkin): { base: Box[]; overlay: Box[] } {
  const arm = kind === "slim" ? 3 : 4;
  const base: Box[] = [
    { origin: [0, 0], size: [8, 8, 8], shade: 50 },
    { origin: [16, 16], size: [8, 12, 4], shade: 42 },
    { origin: [40, 16], size: [arm, 12, 4], shade: 60 },
    { origin: [0, 16], size: [4, 12, 4], shade: 32 },
  ];
  if (kind === "legacy") return { base, overlay: [{ origin: [32, 0], size: [8, 8, 8], shade: 0 }] };
  return {
    base: [
      ...base,
      { origin: [32, 48], size: [arm, 12, 4], shade: 70 },
      { origin: [16, 48], size: [4, 12, 4], shade: 24 },
    ],
    overlay: [
      { origin: [32, 0], size: [8, 8, 8], shade: 0 },
      { origin: [16, 32], size: [8, 12, 4], shade: 0 },
      { origin: [40, 32], size: [arm, 12, 4], shade: 0 },
      { origin: [48, 48], size: [arm, 12, 4], shade: 0 },
      { origin: [0, 32], size: [4, 12, 4], shade: 0 },
      { origin: [0, 48], size: [4, 12, 4], shade: 0 },
    ],
  };
}

function paintFace(context: CanvasRenderingContext2D, rect: Rect, colour: string | undefined) {
  if (colour) {
    context.fillStyle = colour;
    context.fillRect(rect.x, rect.y, rect.width, rect.height);
  }
  context.fillStyle = "#ffffff";
  context.fillRect(rect.x, rect.y, rect.width, 1);
  context.fillStyle = "#000000";
  context.fillRect(rect.x, rect.y, 1, 1);
}

function canvas(width: number, height: number) {
  const element = document.createElement("canvas");
  element.width = width;
  element.height = height;
  const context = element.getContext("2d");
  if (!context) throw new Error("Canvas unavailable");
  return { element, context };
}

/** A colour-coded skin as a PNG data URL. Overlays show only their marks, over the base. */
export function colourCodedSkin(kind: SampleSkin): string {
  const { element, context } = canvas(64, kind === "legacy" ? 32 : 64);
  const { base, overlay } = boxes(kind);
  for (const box of base)
    boxFaceRects(box.origin[0], box.origin[1], ...box.size).forEach((rect, face) =>
      paintFace(context, rect, `hsl(${FACE_HUES[face]} 70% ${box.shade}%)`),
    );
  for (const box of overlay)
    boxFaceRects(box.origin[0], box.origin[1], ...box.size).forEach((rect) =>
      paintFace(context, rect, undefined),
    );
  return element.toDataURL("image/png");
}

/** A cape of the same kind: its outer face red, the inner blue, the edges green. */
export function colourCodedCape(): string {
  const { element, context } = canvas(64, 32);
  boxFaceRects(0, 0, 10, 16, 1).forEach((rect, face) =>
    paintFace(context, rect, `hsl(${FACE_HUES[face]} 70% 45%)`),
  );
  return element.toDataURL("image/png");
}
