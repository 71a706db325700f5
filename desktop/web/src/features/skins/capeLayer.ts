// The cape on the player's back, and the crossfade from one cape to the next: the outgoing cape
// is a second mesh that fades out while the new one fades in, at the pace of the motion tokens.
import { Mesh, MeshLambertMaterial, Texture } from "three";
import { parseCssDuration } from "../../lib/format";
import { boxFaceRects } from "../../lib/skinTexture";
import { mapBox } from "./boxTexture";
import { pixelTexture, type PlayerModel } from "./playerModel";

/** Whether motion may play now; asked on every change and every frame. */
export interface MotionState {
  visible: () => boolean;
  paused: () => boolean;
  reducedMotion: () => boolean;
}

interface Fade {
  start: number;
  duration: number;
  ease: (p: number) => number;
  from: number;
  previous?: Texture;
}

export function createCapeLayer(
  model: Pick<PlayerModel, "box" | "torso">,
  canvas: HTMLCanvasElement,
  motion: MotionState,
) {
  const capeMaterial = new MeshLambertMaterial({ alphaTest: 0.1 });
  const outgoingCapeMaterial = capeMaterial.clone();
  const capeMesh = (material: MeshLambertMaterial) => {
    const geometry = model.box(10, 16, 1);
    geometry.translate(0, -8, 0);
    mapBox(geometry, boxFaceRects(0, 0, 10, 16, 1), 32);
    const mesh = new Mesh(geometry, material);
    mesh.position.set(0, 12, -2.7);
    mesh.rotation.order = "YXZ";
    mesh.rotation.set(-0.14, Math.PI, 0);
    mesh.visible = false;
    model.torso.add(mesh);
    return mesh;
  };
  const outgoingCape = capeMesh(outgoingCapeMaterial);
  const cape = capeMesh(capeMaterial);
  cape.renderOrder = 1;

  let capeSource: string | null = null;
  let capeTexture: Texture | undefined;
  let fade: Fade | undefined;

  function endFade() {
    if (!fade) return;
    outgoingCape.visible = false;
    fade.previous?.dispose();
    fade = undefined;
    capeMaterial.opacity = 1;
    capeMaterial.transparent = false;
    capeMaterial.depthWrite = true;
    capeMaterial.needsUpdate = true;
  }

  /** Moves the crossfade on to this frame. */
  function stepFade() {
    if (!fade) return;
    if (motion.paused() || motion.reducedMotion()) return endFade();
    const p = Math.min(1, (performance.now() - fade.start) / Math.max(1, fade.duration));
    const eased = fade.ease(p);
    capeMaterial.opacity = eased;
    outgoingCapeMaterial.opacity = fade.from * (cape.visible ? 1 : 1 - eased);
    if (p >= 1) endFade();
  }

  /** Shows `image`, or no cape; reports whether anything changed. */
  function setCape(image: HTMLImageElement | null, crossfade: boolean): boolean {
    const source = image?.src ?? null;
    if (source === capeSource) return false;
    capeSource = source;
    if (fade && outgoingCape.visible && (!cape.visible || capeMaterial.opacity < 0.5)) {
      // Take the fade back from where it stood: the outgoing cape becomes the current one.
      const held = capeTexture;
      capeTexture = fade.previous;
      fade.previous = held;
      capeMaterial.map = capeTexture ?? null;
      capeMaterial.opacity = outgoingCapeMaterial.opacity;
    }
    const from = capeMaterial.opacity;
    endFade();
    const previous = capeTexture;
    capeTexture = image ? pixelTexture(new Texture(image)) : undefined;
    capeMaterial.map = capeTexture ?? null;
    capeMaterial.needsUpdate = true;
    cape.visible = capeTexture !== undefined;
    const fading = crossfade && motion.visible() && !motion.paused() && !motion.reducedMotion();
    if (fading) {
      const style = getComputedStyle(canvas);
      fade = {
        start: performance.now(),
        duration: parseCssDuration(style.getPropertyValue("--motion-crossfade") || "0"),
        ease: cssEase(style.getPropertyValue("--motion-ease-blend")),
        from,
        previous,
      };
      outgoingCapeMaterial.map = previous ?? null;
      for (const material of [outgoingCapeMaterial, capeMaterial]) {
        material.transparent = true;
        material.depthWrite = false;
        material.needsUpdate = true;
      }
      outgoingCapeMaterial.opacity = from;
      capeMaterial.opacity = 0;
      outgoingCape.visible = previous !== undefined;
    } else previous?.dispose();
    return true;
  }

  /** Swings both capes with the body. */
  function setSwing(angle: number) {
    cape.rotation.x = angle;
    outgoingCape.rotation.x = angle;
  }

  function dispose() {
    endFade();
    capeTexture?.dispose();
    capeMaterial.dispose();
    outgoingCapeMaterial.dispose();
  }

  return { setCape, stepFade, setSwing, dispose };
}

/** A CSS easing as a function; cubic-bezier() is solved, anything else is linear. */
function cssEase(text: string): (p: number) => number {
  const match = /cubic-bezier\(([^)]+)\)/.exec(text);
  const values = match?.[1]?.split(",").map(Number);
  if (!values || values.length !== 4 || values.some(Number.isNaN)) return (p) => p;
  const [x1, y1, x2, y2] = values as [number, number, number, number];
  const bezier = (t: number, a: number, b: number) =>
    3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
  return (p) => {
    let low = 0;
    let high = 1;
    for (let i = 0; i < 24; i++) {
      const mid = (low + high) / 2;
      if (bezier(mid, x1, x2) < p) low = mid;
      else high = mid;
    }
    return bezier((low + high) / 2, y1, y2);
  };
}
