// Skin pictures as textures: the face rectangles of a box on the skin grid, the size rule of a
// skin picture and the alpha fixes that make its base layer solid.

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The skin-grid rectangles of a box's faces, in the order +x, −x, +y, −y, +z, −z. */
export function boxFaceRects(u: number, v: number, w: number, h: number, d: number): Rect[] {
  return [
    { x: u + d + w, y: v + d, width: d, height: h },
    { x: u, y: v + d, width: d, height: h },
    { x: u + d, y: v, width: w, height: d },
    { x: u + d + w, y: v, width: w, height: d },
    { x: u + d, y: v + d, width: w, height: h },
    { x: u + 2 * d + w, y: v + d, width: w, height: h },
  ];
}

export const BAD_DIMENSIONS = "Unsupported skin texture dimensions";

/** The scale k of a 64·k × 64·k (modern) or 64·k × 32·k (legacy) picture, k from 1 to 16. */
export function skinScale(width: number, height: number): { k: number; legacy: boolean } {
  const k = width / 64;
  if (!Number.isInteger(k) || k < 1 || k > 16 || (height !== width && height !== width / 2))
    throw new Error(BAD_DIMENSIONS);
  return { k, legacy: height === width / 2 };
}

/** True when some pixel of the area has alpha below 128. Rectangles are on the 64 grid. */
export function hasTransparency(pixels: ImageData, k: number, area: Rect): boolean {
  for (let y = area.y * k; y < (area.y + area.height) * k; y++)
    for (let x = area.x * k; x < (area.x + area.width) * k; x++)
      if (pixels.data[(y * pixels.width + x) * 4 + 3]! < 128) return true;
  return false;
}

function setAlpha(pixels: ImageData, k: number, area: Rect, alpha: number) {
  for (let y = area.y * k; y < (area.y + area.height) * k; y++)
    for (let x = area.x * k; x < (area.x + area.width) * k; x++)
      pixels.data[(y * pixels.width + x) * 4 + 3] = alpha;
}

export const HAT_AREA: Rect = { x: 32, y: 0, width: 32, height: 16 };

/**
 * Fixes the alpha of a square skin picture in place: a legacy skin with a solid hat area has
 * no hat, and the base layer is opaque everywhere while the overlays keep their transparency.
 */
export function fixSkinAlpha(pixels: ImageData, k: number, legacy: boolean): void {
  if (legacy && !hasTransparency(pixels, k, HAT_AREA)) setAlpha(pixels, k, HAT_AREA, 0);
  setAlpha(pixels, k, { x: 0, y: 0, width: 32, height: 16 }, 255);
  setAlpha(pixels, k, { x: 0, y: 16, width: 64, height: 16 }, 255);
  if (!legacy) setAlpha(pixels, k, { x: 16, y: 48, width: 32, height: 16 }, 255);
}

export interface FlatPiece {
  source: Rect;
  x: number;
  y: number;
  mirrored?: boolean;
}

/** What the flat front view draws, in order, on a 16 × 32 grid. */
export function flatPieces(slim: boolean, legacy: boolean, hatShown: boolean): FlatPiece[] {
  const arm = slim && !legacy ? 3 : 4;
  const rightArmX = arm === 3 ? 1 : 0;
  const piece = (x: number, y: number, width: number, height: number, at: [number, number]) => ({
    source: { x, y, width, height },
    x: at[0],
    y: at[1],
  });
  const pieces: FlatPiece[] = [
    piece(8, 8, 8, 8, [4, 0]),
    piece(20, 20, 8, 12, [4, 8]),
    piece(44, 20, arm, 12, [rightArmX, 8]),
    legacy
      ? { ...piece(44, 20, arm, 12, [12, 8]), mirrored: true }
      : piece(36, 52, arm, 12, [12, 8]),
    piece(4, 20, 4, 12, [4, 20]),
    legacy ? { ...piece(4, 20, 4, 12, [8, 20]), mirrored: true } : piece(20, 52, 4, 12, [8, 20]),
  ];
  if (hatShown) pieces.push(piece(40, 8, 8, 8, [4, 0]));
  if (!legacy)
    pieces.push(
      piece(20, 36, 8, 12, [4, 8]),
      piece(44, 36, arm, 12, [rightArmX, 8]),
      piece(52, 52, arm, 12, [12, 8]),
      piece(4, 36, 4, 12, [4, 20]),
      piece(4, 52, 4, 12, [8, 20]),
    );
  return pieces;
}

/** A rotation as the whole degrees from 0 to 360 counted from the default rotation. */
export const DEFAULT_ROTATION = -0.25;
export const rotationDegrees = (rotation: number) =>
  Math.round((((((rotation - DEFAULT_ROTATION) * 180) / Math.PI) % 360) + 360) % 360);
