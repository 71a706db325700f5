// The player model in WebGL: a skin and an optional cape on a box model, with an idle
// animation and small props in the interactive viewer, or one still picture per skin for the
// library's thumbnails. Loaded on first use as a script of its own.
import {
  AmbientLight,
  BoxGeometry,
  BufferGeometry,
  CanvasTexture,
  DirectionalLight,
  Float32BufferAttribute,
  Group,
  Mesh,
  MeshLambertMaterial,
  NearestFilter,
  NoToneMapping,
  OrthographicCamera,
  PlaneGeometry,
  SRGBColorSpace,
  Scene,
  Texture,
  WebGLRenderer,
  type Material,
} from "three";
import { parseCssDuration } from "../../lib/format";
import { boxFaceRects, type Rect } from "../../lib/skinTexture";
import { poseAt, type Pose } from "./idlePose";
import { MAP, SNACKS, SPRITE_SIZE, extrudeSprite, type Sprite, type SpriteMask } from "./sprites";
import { GestureSchedule } from "./gestures";
import { mapBox } from "./boxTexture";

export type RendererMode = "interactive" | "thumbnail";

export interface SkinRenderer {
  dispose(): void;
  setCape(image: HTMLImageElement | null, crossfade?: boolean): void;
  setSkin(
    texture: HTMLCanvasElement,
    slim: boolean,
    legacy: boolean,
    outgoing?: HTMLCanvasElement,
  ): void;
  setRotation(rotation: number): void;
  setPaused(paused: boolean): void;
}

const reducedMotionQuery = () => window.matchMedia("(prefers-reduced-motion: reduce)");

function pixelTexture(texture: Texture): Texture {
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

interface Part {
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

export function createSkinRenderer(
  canvas: HTMLCanvasElement,
  onContextLost: () => void,
  mode: RendererMode = "interactive",
): SkinRenderer {
  const interactive = mode === "interactive";
  const renderer = new WebGLRenderer({ canvas, alpha: true, antialias: true });
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = NoToneMapping;
  renderer.setClearColor(0x000000, 0);

  const scene = new Scene();
  scene.add(new AmbientLight(0xffffff, 2));
  const sun = new DirectionalLight(0xffffff, 1.5);
  sun.position.set(-20, 35, 40);
  scene.add(sun);
  const camera = new OrthographicCamera(-1, 1, 1, -1, 0.1, 200);
  camera.position.set(0, interactive ? 19 : 31, 70);
  camera.lookAt(0, 16, 0);

  const baseMaterial = new MeshLambertMaterial({ alphaTest: 0.1 });
  const overlayMaterial = new MeshLambertMaterial({
    alphaTest: 0.01,
    transparent: true,
    depthWrite: false,
  });
  const geometries: BufferGeometry[] = [];
  const box = (w: number, h: number, d: number) => {
    const geometry = new BoxGeometry(w, h, d);
    geometries.push(geometry);
    return geometry;
  };

  const root = new Group();
  const torso = new Group();
  torso.position.y = 12;
  root.add(torso);
  scene.add(root);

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

  // The cape, and the outgoing copy that a crossfade fades out.
  const capeMaterial = new MeshLambertMaterial({ alphaTest: 0.1 });
  const outgoingCapeMaterial = capeMaterial.clone();
  const capeMesh = (material: MeshLambertMaterial) => {
    const geometry = box(10, 16, 1);
    geometry.translate(0, -8, 0);
    mapBox(geometry, boxFaceRects(0, 0, 10, 16, 1), 32);
    const mesh = new Mesh(geometry, material);
    mesh.position.set(0, 12, -2.7);
    mesh.rotation.order = "YXZ";
    mesh.rotation.set(-0.14, Math.PI, 0);
    mesh.visible = false;
    torso.add(mesh);
    return mesh;
  };
  const outgoingCape = capeMesh(outgoingCapeMaterial);
  const cape = capeMesh(capeMaterial);
  cape.renderOrder = 1;

  let disposed = false;
  let classicArms = true;
  let paused = false;
  let rotation = 0;
  let time = 0;
  let onScreen = true;
  let frame = 0;
  let lastFrame: number | undefined;
  let skinTexture: Texture | undefined;
  let texturedOnce = false;
  let capeSource: string | null = null;
  let capeTexture: Texture | undefined;
  let fade:
    | {
        start: number;
        duration: number;
        ease: (p: number) => number;
        from: number;
        previous?: Texture;
      }
    | undefined;
  const schedule = new GestureSchedule();
  const props = interactive ? createProps() : undefined;

  const reducedMotion = () => reducedMotionQuery().matches;
  const visible = () => !disposed && onScreen && document.visibilityState !== "hidden";

  function draw() {
    if (disposed) return;
    root.rotation.y = rotation;
    if (interactive)
      applyPose(
        poseAt(
          reducedMotion() ? 0 : time,
          reducedMotion() ? undefined : schedule.at(time),
          classicArms,
        ),
      );
    stepFade();
    renderer.render(scene, camera);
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
    cape.rotation.x = pose.capeX;
    outgoingCape.rotation.x = pose.capeX;
    props?.show(pose);
  }

  // Frame loop (interactive mode)
  function restart() {
    cancelAnimationFrame(frame);
    frame = 0;
    lastFrame = undefined;
    if (!visible()) return;
    draw();
    if (!paused && !reducedMotion()) frame = requestAnimationFrame(tick);
  }
  function tick(now: number) {
    if (lastFrame !== undefined) time += Math.min(0.05, (now - lastFrame) / 1000);
    lastFrame = now;
    draw();
    frame = requestAnimationFrame(tick);
  }

  function resize() {
    const width = interactive ? canvas.clientWidth : canvas.width;
    const height = interactive ? canvas.clientHeight : canvas.height;
    if (width === 0 || height === 0) return;
    renderer.setPixelRatio(interactive ? Math.min(window.devicePixelRatio || 1, 2) : 1);
    renderer.setSize(width, height, false);
    const half = interactive ? Math.max(18.5, (18.5 * height) / width) : 17.5;
    camera.top = half;
    camera.bottom = -half;
    camera.right = (half * width) / height;
    camera.left = -camera.right;
    camera.updateProjectionMatrix();
    draw();
  }

  const observers: { disconnect(): void }[] = [];
  const motion = reducedMotionQuery();
  const onVisibility = () => restart();
  const onMotion = () => restart();
  const onPointerEnter = (event: PointerEvent) => {
    if (event.buttons !== 0 || event.pointerType === "touch") return;
    const box = canvas.getBoundingClientRect();
    schedule.glance(time, {
      x: (event.clientX - box.left - box.width / 2) / 150,
      y: (event.clientY - box.top - box.height / 4) / 165,
      rotation,
    });
  };
  const pointerTarget = canvas.parentElement;
  if (interactive) {
    const resizer = new ResizeObserver(resize);
    resizer.observe(canvas);
    const intersection = new IntersectionObserver((entries) => {
      onScreen = entries[entries.length - 1]!.isIntersecting;
      restart();
    });
    intersection.observe(canvas);
    observers.push(resizer, intersection);
    document.addEventListener("visibilitychange", onVisibility);
    motion.addEventListener("change", onMotion);
    pointerTarget?.addEventListener("pointerenter", onPointerEnter);
  }

  const onLost = (event: Event) => {
    event.preventDefault();
    dispose();
    onContextLost();
  };
  canvas.addEventListener("webglcontextlost", onLost);

  // Cape changes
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
  function stepFade() {
    if (!fade) return;
    if (paused || reducedMotion()) return endFade();
    const p = Math.min(1, (performance.now() - fade.start) / Math.max(1, fade.duration));
    const eased = fade.ease(p);
    capeMaterial.opacity = eased;
    outgoingCapeMaterial.opacity = fade.from * (cape.visible ? 1 : 1 - eased);
    if (p >= 1) endFade();
  }

  function setCape(image: HTMLImageElement | null, crossfade = false) {
    if (disposed) return;
    const source = image?.src ?? null;
    if (source === capeSource) return;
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
    const fading = crossfade && visible() && !paused && !reducedMotion();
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
    draw();
  }

  function setSkin(
    texture: HTMLCanvasElement,
    slim: boolean,
    legacy: boolean,
    outgoing?: HTMLCanvasElement,
  ) {
    if (disposed) return;
    if (skinTexture && outgoing) {
      draw();
      outgoing.width = canvas.width;
      outgoing.height = canvas.height;
      outgoing.getContext("2d")?.drawImage(canvas, 0, 0);
    }
    const previous = skinTexture;
    skinTexture = pixelTexture(new CanvasTexture(texture));
    baseMaterial.map = skinTexture;
    overlayMaterial.map = skinTexture;
    if (!texturedOnce) {
      texturedOnce = true;
      baseMaterial.needsUpdate = true;
      overlayMaterial.needsUpdate = true;
    }
    const arm = slim && !legacy ? 3 : 4;
    classicArms = arm === 4;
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
    draw();
    previous?.dispose();
  }

  function setRotation(value: number) {
    rotation = value;
    if (visible()) draw();
  }

  function setPaused(value: boolean) {
    paused = value;
    if (interactive && !value) restart();
    else if (value) {
      cancelAnimationFrame(frame);
      frame = 0;
    }
  }

  function dispose() {
    if (disposed) return;
    disposed = true;
    cancelAnimationFrame(frame);
    for (const observer of observers) observer.disconnect();
    document.removeEventListener("visibilitychange", onVisibility);
    motion.removeEventListener("change", onMotion);
    pointerTarget?.removeEventListener("pointerenter", onPointerEnter);
    canvas.removeEventListener("webglcontextlost", onLost);
    props?.dispose();
    for (const geometry of geometries) geometry.dispose();
    endFade();
    capeTexture?.dispose();
    for (const material of [
      capeMaterial,
      outgoingCapeMaterial,
      baseMaterial,
      overlayMaterial,
    ] as Material[])
      material.dispose();
    skinTexture?.dispose();
    renderer.dispose();
    renderer.forceContextLoss();
  }

  function createProps() {
    const textures: Texture[] = [];
    const materials: Material[] = [];
    const solids: BufferGeometry[] = [];
    const spriteTexture = (sprite: Sprite) => {
      const source = document.createElement("canvas");
      source.width = SPRITE_SIZE;
      source.height = SPRITE_SIZE;
      const context = source.getContext("2d");
      if (!context) return undefined;
      context.putImageData(
        new ImageData(new Uint8ClampedArray(sprite), SPRITE_SIZE, SPRITE_SIZE),
        0,
        0,
      );
      const texture = pixelTexture(new CanvasTexture(source));
      textures.push(texture);
      return texture;
    };
    const solid = (sprite: Sprite, mask: SpriteMask, size: number, depth: number, shiftX = 0) => {
      const shape = extrudeSprite(sprite, mask, size, depth);
      const geometry = new BufferGeometry();
      geometry.setAttribute("position", new Float32BufferAttribute(shape.positions, 3));
      geometry.setAttribute("normal", new Float32BufferAttribute(shape.normals, 3));
      geometry.setAttribute("uv", new Float32BufferAttribute(shape.uvs, 2));
      geometry.setIndex(shape.indices);
      geometry.translate(shiftX, 0, 0);
      solids.push(geometry);
      return geometry;
    };
    const lambert = (
      texture: Texture | undefined,
      extra: ConstructorParameters<typeof MeshLambertMaterial>[0] = {},
    ) => {
      const material = new MeshLambertMaterial({ map: texture ?? null, alphaTest: 0.1, ...extra });
      materials.push(material);
      return material;
    };

    const hand = new Group();
    hand.position.set(0, -6.27, 0);
    parts.rightArm.elbow!.add(hand);

    const snacks = SNACKS.map((sprite) => ({
      texture: spriteTexture(sprite),
      whole: solid(sprite, "whole", 5.2, 0.5, -2.6),
      bitten: solid(sprite, "bitten", 5.2, 0.5, -2.6),
    }));
    const foodMaterial = lambert(snacks[0]!.texture);
    const food = new Mesh(snacks[0]!.whole, foodMaterial);
    food.position.y = 0.22;
    food.rotation.order = "YXZ";
    hand.add(food);

    const mapTexture = spriteTexture(MAP);
    const mapMaterial = lambert(mapTexture);
    const mapGroup = new Group();
    mapGroup.position.y = -0.09;
    mapGroup.rotation.order = "YXZ";
    const leftHalf = new Mesh(solid(MAP, "left", 8.6, 0.14), mapMaterial);
    leftHalf.position.set(-0.85, -8.6, 0);
    const rightHalf = new Mesh(solid(MAP, "right", 8.6, 0.14, -4.3), mapMaterial);
    rightHalf.position.x = 4.3;
    leftHalf.add(rightHalf);
    mapGroup.add(leftHalf);
    hand.add(mapGroup);

    const crumbMaterial = lambert(snacks[0]!.texture, { alphaTest: 0.5, side: 2 });
    const crumbs = [0, 1, 2].map(() => {
      const geometry = new PlaneGeometry(0.975, 0.975);
      const uv = geometry.getAttribute("uv");
      for (let i = 0; i < uv.count; i++)
        uv.setXY(i, (6 + uv.getX(i) * 3) / SPRITE_SIZE, (7 + uv.getY(i) * 3) / SPRITE_SIZE);
      solids.push(geometry);
      const crumb = new Mesh(geometry, crumbMaterial);
      parts.head.pivot.add(crumb);
      return crumb;
    });

    const show = (pose: Pose) => {
      hand.visible = false;
      food.visible = false;
      mapGroup.visible = false;
      for (const crumb of crumbs) crumb.visible = false;
      const snack = snacks[pose.snack ?? 0]!;
      if (pose.food && snack.texture) {
        hand.visible = true;
        foodMaterial.map = snack.texture;
        food.visible = true;
        food.geometry = pose.food.bitten ? snack.bitten : snack.whole;
        food.scale.setScalar(0.92 + 0.08 * pose.food.growth);
        const z = pose.food.raise;
        food.rotation.set(-0.15 - 1.1 * z, 0.12 + 0.63 * z, Math.PI);
      }
      if (pose.crumbs !== undefined && snack.texture) {
        crumbMaterial.map = snack.texture;
        crumbs.forEach((crumb, i) => {
          const tau = pose.crumbs! - 0.045 * i;
          if (tau < 0 || tau >= 0.34) return;
          const sign = i === 1 ? 1 : -1;
          crumb.visible = true;
          crumb.position.set(-0.45 + 4.5 * sign * tau, 1.6 + tau * (2 - 21 * tau), 4.5 + 4 * tau);
          crumb.rotation.z = sign * (i + 7 * tau);
          crumb.scale.setScalar(1 - tau / 0.45);
        });
      }
      if (pose.map && pose.map.opening > 0 && mapTexture) {
        const { opening: g, unfolding: x } = pose.map;
        hand.visible = true;
        mapGroup.visible = true;
        mapGroup.position.x = 0.72 * (1 - g);
        rightHalf.rotation.y = 2.65 - 2.49 * x;
        const b = Math.min(g / 0.18, 1);
        mapGroup.scale.setScalar((0.43 + 0.57 * g) * b * (2 - b));
        mapGroup.rotation.set(-0.35 - 0.9 * x, 1.23 * (1 - x), 0);
      }
    };
    return {
      show,
      dispose() {
        hand.removeFromParent();
        for (const crumb of crumbs) crumb.removeFromParent();
        for (const geometry of solids) geometry.dispose();
        for (const material of materials) material.dispose();
        for (const texture of textures) texture.dispose();
      },
    };
  }

  resize();
  if (interactive) restart();
  return { dispose, setCape, setSkin, setRotation, setPaused };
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
