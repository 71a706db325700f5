// Texture coordinates of the model's boxes: which part of the skin picture each face shows.
import type { BoxGeometry } from "three";
import type { Rect } from "../../lib/skinTexture";

type Face = "px" | "nx" | "py" | "ny" | "pz" | "nz";
const FACE_ORDER: Face[] = ["px", "nx", "py", "ny", "pz", "nz"];

/**
 * Writes the texture coordinates of a box so that each face shows its rectangle upright and
 * unmirrored from outside (top and bottom with their top row along the back edge).
 */
export function mapBox(geometry: BoxGeometry, rects: Rect[], gridHeight = 64): void {
  const position = geometry.getAttribute("position");
  const uv = geometry.getAttribute("uv");
  const { width: w, height: h, depth: d } = geometry.parameters;
  for (let i = 0; i < position.count; i++) {
    const face = FACE_ORDER[Math.floor(i / 4)]!;
    const rect = rects[FACE_ORDER.indexOf(face)]!;
    const x = position.getX(i) / w + 0.5;
    const y = 0.5 - position.getY(i) / h;
    const z = position.getZ(i) / d + 0.5;
    const [column, row] =
      face === "pz"
        ? [x, y]
        : face === "nz"
          ? [1 - x, y]
          : face === "nx"
            ? [z, y]
            : face === "px"
              ? [1 - z, y]
              : [x, z];
    uv.setXY(i, (rect.x + column * rect.width) / 64, 1 - (rect.y + row * rect.height) / gridHeight);
  }
  uv.needsUpdate = true;
}
