// The player's box model: head, body, arms and legs, each a base layer and a slightly larger
// overlay, mapped onto the skin texture. The interactive model splits its arms at the elbow.
import {
  BoxGeometry,
  BufferGeometry,
  Group,
  Mesh,
  MeshLambertMaterial,
  NearestFilter,
  SRGBColorSpace,
  type Texture,
} from "three";
import { boxFaceRects, type Rect } from "../../lib/skinTexture";
import { mapBox } from "./boxTexture";
import type { Pose } from "./idlePose";

/** Makes a texture draw its pixels crisp, as the game does. */
export function pixelTexture(texture: Texture): Texture {
  texture.colorSpace = SRGBColorSpace;
  texture.magFilter = NearestFilter;
  texture.minFilter = NearestFilter;
  texture.generateMipmaps = false;
  texture.needsUpdate = true;
  return texture;
}

/** The rectangles of one half of a limb: side faces split, top and bottom whole. */
function halfRects(rects: Rect[], half: "upper" | "lower"): Rect[] {
  return rects.map((rect, index) =>
    index === 2 || index === 3
      ? rect
      : {
          ...rect,
          y: half === "upper" ? rect.y : rect.y + rect.height / 2,
          height: rect.height / 2,
        },
  );
}

interface Layer {
  mesh: Mesh<BoxGeometry, MeshLambertMaterial>;
  inflation: number;
  lower?: Mesh<BoxGeometry, MeshLambertMaterial>;
}

export interface Part {
  pivot: Group;
  base: Layer;
  overlay: Layer;
  elbow?: Group;
}

const PARTS = {
  head: { pivot: [0, 24], size: [8, 8, 8], base: [0, 0], overlay: [32, 0], inflation: 0.5 },
  body: { pivot: [0, 24], size: [8, 12, 4], base: [16, 16], overlay: [16, 32], inflation: 0.25 },
  rightArm: {
    pivot: [-6, 24],
    size: [4, 12, 4],
    base: [40, 16],
    overlay: [40, 32],
    inflation: 0.25,
  },
  leftArm: { pivot: [6, 24], size: [4, 12, 4], base: [32, 48], overlay: [48, 48], inflation: 0.25 },
  rightLeg: { pivot: [-2, 12], size: [4, 12, 4], base: [0, 16], overlay: [0, 32], inflation: 0.25 },
  leftLeg: { pivot: [2, 12], size: [4, 12, 4], base: [16, 48], overlay: [0, 48], inflation: 0.25 },
} as const;
type PartName = keyof typeof PARTS;

export type PlayerModel = ReturnType<typeof createPlayerModel>;

export function createPlayerModel(interactive: boolean) {
  const baseMaterial = new MeshLambertMaterial({ alphaTest: 0.1 });
  const overlayMaterial = new MeshLambertMaterial({
    alphaTest: 0.01,
    transparent: true,
    depthWrite: false,
  });
  const geometries: BufferGeometry[] = [];
  /** A box whose geometry the model disposes of. */
  const box = (w: number, h: number, d: number) => {
    const geometry = new BoxGeometry(w, h, d);
    geometries.push(geometry);
    return geometry;
  };

  const root = new Group();
  const torso = new Group();
  torso.position.y = 12;
  root.add(torso);

  const parts = {} as Record<PartName, Part>;
  for (const name of Object.keys(PARTS) as PartName[]) {
    const spec = PARTS[name];
    const [w, h, d] = spec.size;
    const pivot = new Group();
    const inTorso = name !== "rightLeg" && name !== "leftLeg";
    pivot.position.set(spec.pivot[0], spec.pivot[1] - (inTorso ? 12 : 0), 0);
    const layer = (material: MeshLambertMaterial, inflation: number, origin: readonly number[]) => {
      const mesh = new Mesh(box(w + 2 * inflation, h + 2 * inflation, d + 2 * inflation), material);
      mapBox(mesh.geometry, boxFaceRects(origin[0]!, origin[1]!, w, h, d));
      mesh.position.y = name === "head" ? 4 : -h / 2;
      pivot.add(mesh);
      return { mesh, inflation };
    };
    const part: Part = {
      pivot,
      base: layer(baseMaterial, 0, spec.base),
      overlay: layer(overlayMaterial, spec.inflation, spec.overlay),
    };
    if (name === "rightArm") pivot.rotation.z = -0.035;
    if (name === "leftArm") pivot.rotation.z = 0.035;
    if (interactive && (name === "rightArm" || name === "leftArm")) splitElbow(part);
    (inTorso ? torso : root).add(pivot);
    parts[name] = part;
  }

  function splitElbow(part: Part) {
    const elbow = new Group();
    elbow.position.y = -6;
    part.pivot.add(elbow);
    part.elbow = elbow;
    for (const layer of [part.base, part.overlay]) {
      const { width, height, depth } = layer.mesh.geometry.parameters;
      layer.mesh.scale.y = 0.5;
      layer.mesh.position.y = -3 + layer.inflation / 2;
      const lower = new Mesh(box(width, height, depth), layer.mesh.material);
      lower.scale.y = 0.5;
      lower.position.y = -3 - layer.inflation / 2;
      elbow.add(lower);
      layer.lower = lower;
    }
  }

  function mapLayer(layer: Layer, origin: [number, number], width: number) {
    const rects = boxFaceRects(origin[0], origin[1], width, 12, 4);
    if (layer.lower) {
      mapBox(layer.mesh.geometry, halfRects(rects, "upper"));
      mapBox(layer.lower.geometry, halfRects(rects, "lower"));
    } else mapBox(layer.mesh.geometry, rects);
  }

  /**
   * Fits the model to a skin: slim arms are three pixels wide, and a legacy 64 × 32 skin mirrors
   * its right limbs onto the left and has no overlay below the head.
   */
  function fitSkin(slim: boolean, legacy: boolean) {
    const arm = slim && !legacy ? 3 : 4;
    for (const side of ["rightArm", "leftArm"] as const) {
      const part = parts[side];
      const sign = side === "rightArm" ? -1 : 1;
      part.pivot.position.x = sign * (4 + arm / 2);
      for (const [layer, scale] of [
        [part.base, arm / 4],
        [part.overlay, (arm + 0.5) / 4.5],
      ] as const) {
        layer.mesh.scale.x = scale;
        if (layer.lower) layer.lower.scale.x = scale;
      }
      const baseOrigin: [number, number] = side === "rightArm" || legacy ? [40, 16] : [32, 48];
      mapLayer(part.base, baseOrigin, arm);
      mapLayer(part.overlay, side === "rightArm" ? [40, 32] : [48, 48], arm);
    }
    const mirror = legacy ? -1 : 1;
    parts.leftArm.pivot.scale.x = mirror;
    parts.leftLeg.pivot.scale.x = mirror;
    mapLayer(parts.leftLeg.base, legacy ? [0, 16] : [16, 48], 4);
    for (const name of ["body", "rightArm", "leftArm", "rightLeg", "leftLeg"] as const) {
      const overlay = parts[name].overlay;
      overlay.mesh.visible = !legacy;
      if (overlay.lower) overlay.lower.visible = !legacy;
    }
    return arm === 4;
  }

  function applyPose(pose: Pose) {
    torso.scale.y = pose.torsoScaleY;
    torso.rotation.set(...pose.torso);
    parts.body.pivot.scale.z = pose.bodyScaleZ;
    parts.head.pivot.rotation.set(...pose.head);
    parts.rightArm.pivot.rotation.set(...pose.rightArm);
    parts.leftArm.pivot.rotation.set(...pose.leftArm);
    parts.rightArm.elbow!.rotation.x = pose.rightElbow;
    parts.leftArm.elbow!.rotation.x = pose.leftElbow;
  }

  function dispose() {
    for (const geometry of geometries) geometry.dispose();
    baseMaterial.dispose();
    overlayMaterial.dispose();
  }

  return {
    root,
    torso,
    parts,
    baseMaterial,
    overlayMaterial,
    box,
    fitSkin,
    applyPose,
    dispose,
  };
}
