// Our own 16 × 16 pixel art for the model's props: three snacks and a folded map. Each sprite
// is an RGBA array drawn from simple shapes; the food fills the upper-right corner (where the
// bite goes) and is coloured at the centre (where the crumbs come from).

export const SPRITE_SIZE = 16;
export type Pixel = readonly [number, number, number, number];
export type Sprite = Uint8ClampedArray;

const CLEAR: Pixel = [0, 0, 0, 0];

function draw(paint: (x: number, y: number) => Pixel): Sprite {
  const pixels = new Uint8ClampedArray(SPRITE_SIZE * SPRITE_SIZE * 4);
  for (let y = 0; y < SPRITE_SIZE; y++)
    for (let x = 0; x < SPRITE_SIZE; x++) pixels.set(paint(x, y), (y * SPRITE_SIZE + x) * 4);
  return pixels;
}

const inEllipse = (x: number, y: number, cx: number, cy: number, rx: number, ry: number) =>
  ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1;

/** A round red fruit with a stem and a leaf. */
const fruit = draw((x, y) => {
  if (x === 8 && y >= 1 && y <= 3) return [92, 58, 30, 255];
  if (y >= 1 && y <= 3 && x >= 9 && x <= 12 && Math.abs(y - 2) <= (x === 12 ? 0 : 1))
    return [86, 160, 62, 255];
  if (!inEllipse(x, y, 8.5, 9.5, 6.6, 6.2)) return CLEAR;
  if (inEllipse(x, y, 6, 7, 1.4, 1.4)) return [255, 196, 180, 255];
  return inEllipse(x, y, 8, 9, 5.4, 5.2) ? [208, 48, 44, 255] : [150, 28, 32, 255];
});

/** A sesame bun. */
const bun = draw((x, y) => {
  if (!inEllipse(x, y, 8, 8.5, 7.6, 6.4)) return CLEAR;
  if (y >= 12) return [176, 112, 52, 255];
  if ((x * 7 + y * 3) % 11 === 0 && y < 10) return [246, 232, 196, 255];
  return inEllipse(x, y, 8, 8, 6, 4.8) ? [226, 160, 74, 255] : [196, 128, 58, 255];
});

/** A slice of melon: rind below, flesh with seeds above. */
const melon = draw((x, y) => {
  const inside = inEllipse(x, y, 8, 3.5, 7.6, 11) && y >= 3 && y <= 14;
  if (!inside) return CLEAR;
  if (!inEllipse(x, y, 8, 3.5, 6.2, 9.6)) return [58, 128, 58, 255];
  if (!inEllipse(x, y, 8, 3.5, 5.4, 8.6)) return [196, 226, 140, 255];
  if ((x === 5 && y === 6) || (x === 11 && y === 7) || (x === 8 && y === 10))
    return [40, 28, 28, 255];
  return [236, 86, 96, 255];
});

export const SNACKS: readonly Sprite[] = [fruit, bun, melon];

/** A folded paper map with a route and a mark. */
export const MAP: Sprite = draw((x, y) => {
  if (x < 1 || x > 14 || y < 2 || y > 13) return CLEAR;
  if (x === 1 || x === 14 || y === 2 || y === 13) return [120, 92, 60, 255];
  if (
    (x === 11 && y === 5) ||
    (x === 12 && y === 6) ||
    (x === 11 && y === 6) ||
    (x === 12 && y === 5)
  )
    return [196, 52, 44, 255];
  if (y === 9 - Math.round(Math.sin(x) * 1.5) && x < 11) return [84, 120, 168, 255];
  if (x === 7 || x === 8) return [206, 186, 144, 255];
  return [234, 218, 178, 255];
});

export type SpriteMask = "whole" | "left" | "right" | "bitten";

/** Whether a pixel of a sprite takes part in its solid. */
export function solidPixel(sprite: Sprite, x: number, y: number, mask: SpriteMask): boolean {
  if (x < 0 || y < 0 || x >= SPRITE_SIZE || y >= SPRITE_SIZE) return false;
  if (mask === "left" && x >= SPRITE_SIZE / 2) return false;
  if (mask === "right" && x < SPRITE_SIZE / 2) return false;
  if (mask === "bitten" && ((y <= 3 && x >= 8) || (y >= 4 && y <= 7 && x >= 12))) return false;
  return sprite[(y * SPRITE_SIZE + x) * 4 + 3]! >= 128;
}

export interface Solid {
  positions: number[];
  normals: number[];
  uvs: number[];
  indices: number[];
}

const FACES: readonly {
  normal: [number, number, number];
  corners: [number, number, number][];
  step?: [number, number];
}[] = [
  {
    normal: [0, 0, 1],
    corners: [
      [-0.5, -0.5, 0.5],
      [0.5, -0.5, 0.5],
      [0.5, 0.5, 0.5],
      [-0.5, 0.5, 0.5],
    ],
  },
  {
    normal: [0, 0, -1],
    corners: [
      [0.5, -0.5, -0.5],
      [-0.5, -0.5, -0.5],
      [-0.5, 0.5, -0.5],
      [0.5, 0.5, -0.5],
    ],
  },
  {
    normal: [1, 0, 0],
    step: [1, 0],
    corners: [
      [0.5, -0.5, 0.5],
      [0.5, -0.5, -0.5],
      [0.5, 0.5, -0.5],
      [0.5, 0.5, 0.5],
    ],
  },
  {
    normal: [-1, 0, 0],
    step: [-1, 0],
    corners: [
      [-0.5, -0.5, -0.5],
      [-0.5, -0.5, 0.5],
      [-0.5, 0.5, 0.5],
      [-0.5, 0.5, -0.5],
    ],
  },
  // Image rows grow downwards, so the face on top (+y) borders the row above (y − 1).
  {
    normal: [0, 1, 0],
    step: [0, -1],
    corners: [
      [-0.5, 0.5, 0.5],
      [0.5, 0.5, 0.5],
      [0.5, 0.5, -0.5],
      [-0.5, 0.5, -0.5],
    ],
  },
  {
    normal: [0, -1, 0],
    step: [0, 1],
    corners: [
      [-0.5, -0.5, -0.5],
      [0.5, -0.5, -0.5],
      [0.5, -0.5, 0.5],
      [-0.5, -0.5, 0.5],
    ],
  },
];

/** Extrudes the solid pixels of a sprite into flat-coloured cubes of width `size` in all. */
export function extrudeSprite(
  sprite: Sprite,
  mask: SpriteMask,
  size: number,
  depth: number,
): Solid {
  const solid: Solid = { positions: [], normals: [], uvs: [], indices: [] };
  const n = SPRITE_SIZE;
  for (let y = 0; y < n; y++)
    for (let x = 0; x < n; x++) {
      if (!solidPixel(sprite, x, y, mask)) continue;
      for (const face of FACES) {
        if (face.step && solidPixel(sprite, x + face.step[0], y + face.step[1], mask)) continue;
        const base = solid.positions.length / 3;
        for (const [cx, cy, cz] of face.corners) {
          solid.positions.push(
            ((x + 0.5 + cx) * size) / n,
            ((n - y - 0.5 + cy) * size) / n,
            cz * depth,
          );
          solid.normals.push(...face.normal);
          solid.uvs.push((x + 0.5) / n, 1 - (y + 0.5) / n);
        }
        solid.indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
      }
    }
  return solid;
}
