import { BoxGeometry } from "three";
import { describe, expect, it } from "vitest";
import { boxFaceRects } from "../../lib/skinTexture";
import { mapBox } from "./boxTexture";

// The body: 8 wide, 12 high, 4 deep, its picture at (16, 16) of the skin.
const [W, H, D] = [8, 12, 4];

/** Where on the box the corner of a face's picture lies, for each face and picture corner. */
function cornersOf(geometry: BoxGeometry, face: number, rect: { x: number; y: number }) {
  const position = geometry.getAttribute("position");
  const normal = geometry.getAttribute("normal");
  const uv = geometry.getAttribute("uv");
  const found: Record<string, number[]> = {};
  for (let i = face * 4; i < face * 4 + 4; i++) {
    const column = Math.round(uv.getX(i) * 64 - rect.x);
    const row = Math.round((1 - uv.getY(i)) * 64 - rect.y);
    found[`${column},${row}`] = [position.getX(i), position.getY(i), position.getZ(i)];
    found.normal = [normal.getX(i), normal.getY(i), normal.getZ(i)];
  }
  return found;
}

describe("box texture", () => {
  const rects = boxFaceRects(16, 16, W, H, D);
  const geometry = new BoxGeometry(W, H, D);
  mapBox(geometry, rects);
  const [x, y, z] = [W / 2, H / 2, D / 2];

  // Each face: its outward normal, where its picture's top-left and top-right land. Side faces
  // stand upright and unmirrored seen from outside; top and bottom keep their top row at the back
  // and their left column on the model's right (-x).
  it.each([
    ["left side (+x)", 0, [1, 0, 0], [x, y, z], [x, y, -z]],
    ["right side (-x)", 1, [-1, 0, 0], [-x, y, -z], [-x, y, z]],
    ["top", 2, [0, 1, 0], [-x, y, -z], [x, y, -z]],
    ["bottom", 3, [0, -1, 0], [-x, -y, -z], [x, -y, -z]],
    ["front", 4, [0, 0, 1], [-x, y, z], [x, y, z]],
    ["back", 5, [0, 0, -1], [x, y, -z], [-x, y, -z]],
  ])(
    "shows the %s picture on its own face, the right way up",
    (_, face, normal, topLeft, topRight) => {
      const rect = rects[face]!;
      const corners = cornersOf(geometry, face, rect);
      expect(corners.normal).toEqual(normal);
      expect(corners["0,0"]).toEqual(topLeft);
      expect(corners[`${rect.width},0`]).toEqual(topRight);
    },
  );
});
