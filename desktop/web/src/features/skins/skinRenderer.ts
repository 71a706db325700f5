// The player model in WebGL: a skin and an optional cape on a box model, with an idle
// animation and small props in the interactive viewer, or one still picture per skin for the
// library's thumbnails. Loaded on first use as a script of its own.
import {
  AmbientLight,
  CanvasTexture,
  DirectionalLight,
  NoToneMapping,
  OrthographicCamera,
  SRGBColorSpace,
  Scene,
  Texture,
  WebGLRenderer,
} from "three";
import { createCapeLayer } from "./capeLayer";
import { GestureSchedule } from "./gestures";
import { poseAt, type Pose } from "./idlePose";
import { createPlayerModel, pixelTexture } from "./playerModel";
import { createProps } from "./skinProps";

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

  const model = createPlayerModel(interactive);
  const { parts } = model;
  scene.add(model.root);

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
  const schedule = new GestureSchedule();
  const props = interactive ? createProps(parts) : undefined;

  const reducedMotion = () => reducedMotionQuery().matches;
  const visible = () => !disposed && onScreen && document.visibilityState !== "hidden";
  const capes = createCapeLayer(model, canvas, {
    visible,
    paused: () => paused,
    reducedMotion,
  });

  function draw() {
    if (disposed) return;
    model.root.rotation.y = rotation;
    if (interactive)
      applyPose(
        poseAt(
          reducedMotion() ? 0 : time,
          reducedMotion() ? undefined : schedule.at(time),
          classicArms,
        ),
      );
    capes.stepFade();
    renderer.render(scene, camera);
  }

  function applyPose(pose: Pose) {
    model.applyPose(pose);
    capes.setSwing(pose.capeX);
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

  function setCape(image: HTMLImageElement | null, crossfade = false) {
    if (disposed) return;
    if (capes.setCape(image, crossfade)) draw();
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
    model.baseMaterial.map = skinTexture;
    model.overlayMaterial.map = skinTexture;
    if (!texturedOnce) {
      texturedOnce = true;
      model.baseMaterial.needsUpdate = true;
      model.overlayMaterial.needsUpdate = true;
    }
    classicArms = model.fitSkin(slim, legacy);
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
    capes.dispose();
    model.dispose();
    skinTexture?.dispose();
    renderer.dispose();
    renderer.forceContextLoss();
  }

  resize();
  if (interactive) restart();
  return { dispose, setCape, setSkin, setRotation, setPaused };
}
