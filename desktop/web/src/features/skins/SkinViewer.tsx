// The interactive 3D skin viewer with its rotation control; the flat front view stands in when
// 3D cannot be shown.
import "./skins.css";
import { useEffect, useId, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { SkinView } from "../../bridge/records";
import { parseCssDuration } from "../../lib/format";
import { DEFAULT_ROTATION, rotationDegrees } from "../../lib/skinTexture";
import { prefersReducedMotion } from "../../ui/feedback";
import type { SkinRenderer } from "./skinRenderer";
import { FlatSkinView } from "./FlatSkinView";
import {
  createRenderer,
  isAbort,
  loadRendererScript,
  loadSkinImage,
  prepareSkinTexture,
  skinKey,
} from "./skinPictures";

const TURN = Math.PI / 12;
let rememberedRotation = DEFAULT_ROTATION;

type ViewerState = "loading" | "ready";

export function SkinViewer({
  skin,
  name,
  cape,
  wardrobe = false,
}: {
  skin: SkinView;
  name: string;
  cape?: string | null;
  wardrobe?: boolean;
}) {
  const [state, setState] = useState<ViewerState>("loading");
  // The skin that could not be shown in 3D; the next skin tries 3D again on a fresh canvas.
  const [fallbackFor, setFallbackFor] = useState<string>();
  const [rotation, setRotation] = useState(() =>
    wardrobe ? DEFAULT_ROTATION : rememberedRotation,
  );
  const [dragging, setDragging] = useState(false);
  const canvas = useRef<HTMLCanvasElement>(null);
  const outgoing = useRef<HTMLCanvasElement>(null);
  const slider = useRef<HTMLDivElement>(null);
  const renderer = useRef<SkinRenderer | undefined>(undefined);
  const shown = useRef<string | undefined>(undefined);
  const asked = useRef<string | undefined>(undefined);
  const capeImage = useRef<HTMLImageElement | null>(null);
  const drag = useRef<{ pointer: number; x: number; rotation: number } | undefined>(undefined);
  const rotationRef = useRef(rotation);
  const hintId = useId();

  const turn = (value: number) => {
    rotationRef.current = value;
    setRotation(value);
    renderer.current?.setRotation(value);
    if (!wardrobe) rememberedRotation = value;
  };

  const cancelAnimations = () => {
    for (const element of [canvas.current, outgoing.current])
      for (const animation of element?.getAnimations?.() ?? []) animation.cancel();
  };

  useEffect(() => () => renderer.current?.dispose(), []);

  const key = skinKey(skin);
  useEffect(() => {
    asked.current = key;
    if (key === shown.current) return;
    const abort = new AbortController();
    const main = canvas.current;
    if (!main) return;
    // The flat view takes the canvas's place, so its renderer goes with it.
    const fallBack = (failed: string | undefined) => {
      renderer.current?.dispose();
      renderer.current = undefined;
      shown.current = undefined;
      setState("loading");
      setFallbackFor(failed);
    };
    if (!shown.current) setState("loading");
    (async () => {
      const [image] = await Promise.all([
        loadSkinImage(skin.url, abort.signal),
        loadRendererScript(),
      ]);
      if (abort.signal.aborted) return;
      const prepared = prepareSkinTexture(image);
      if (!renderer.current) {
        renderer.current = await createRenderer(
          main,
          // A lost renderer has already disposed itself.
          () => {
            renderer.current = undefined;
            fallBack(asked.current);
          },
          "interactive",
        );
        renderer.current.setRotation(rotationRef.current);
      }
      if (abort.signal.aborted) return;
      const crossfade = shown.current !== undefined && !drag.current && !prefersReducedMotion();
      cancelAnimations();
      renderer.current.setSkin(
        prepared.texture,
        skin.model === "slim",
        prepared.legacy,
        crossfade ? (outgoing.current ?? undefined) : undefined,
      );
      renderer.current.setCape(capeImage.current, false);
      if (crossfade && outgoing.current) crossfadeCanvases(main, outgoing.current);
      shown.current = key;
      setState("ready");
    })().catch((error: unknown) => {
      if (isAbort(error) || abort.signal.aborted) return;
      fallBack(key);
    });
    return () => abort.abort();
  }, [key, skin.url, skin.model]);

  useEffect(() => {
    const abort = new AbortController();
    const apply = (image: HTMLImageElement | null) => {
      capeImage.current = image;
      if (shown.current === asked.current) renderer.current?.setCape(image, true);
    };
    if (!cape) {
      apply(null);
      return;
    }
    loadSkinImage(cape, abort.signal).then(
      (image) => apply(image.naturalWidth === image.naturalHeight * 2 ? image : null),
      (error: unknown) => !isAbort(error) && apply(null),
    );
    return () => abort.abort();
  }, [cape]);

  const ready = state === "ready";
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (!ready || drag.current || event.button !== 0) return;
    cancelAnimations();
    event.currentTarget.focus({ preventScroll: true });
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { pointer: event.pointerId, x: event.clientX, rotation: rotationRef.current };
    setDragging(true);
    renderer.current?.setPaused(true);
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const held = drag.current;
    if (!held || held.pointer !== event.pointerId) return;
    const width = event.currentTarget.clientWidth || 1;
    turn(held.rotation + ((event.clientX - held.x) / width) * Math.PI);
  };
  const endDrag = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointer !== event.pointerId) return;
    drag.current = undefined;
    setDragging(false);
    renderer.current?.setPaused(false);
    setRotation(rotationRef.current);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const now = rotationRef.current;
    const next =
      event.key === "ArrowLeft" || event.key === "ArrowDown"
        ? now - TURN
        : event.key === "ArrowRight" || event.key === "ArrowUp"
          ? now + TURN
          : event.key === "Home"
            ? DEFAULT_ROTATION
            : event.key === "End"
              ? DEFAULT_ROTATION + Math.PI
              : undefined;
    if (next === undefined) return;
    cancelAnimations();
    event.preventDefault();
    turn(next);
  };

  if (fallbackFor === key) return <FlatSkinView skin={skin} name={name} />;
  const degrees = rotationDegrees(rotation);
  return (
    <div className="player-skin player-skin-3d" aria-busy={state === "loading"}>
      <div
        ref={slider}
        className="skin-rotation"
        role="slider"
        aria-label={`${name}’s skin rotation`}
        aria-describedby={hintId}
        aria-valuemin={0}
        aria-valuemax={360}
        aria-valuenow={degrees}
        aria-valuetext={`${degrees} degrees`}
        aria-orientation="horizontal"
        tabIndex={ready ? 0 : -1}
        data-ready={ready ? "" : undefined}
        data-dragging={dragging ? "true" : undefined}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onLostPointerCapture={endDrag}
        onKeyDown={onKeyDown}
      >
        <canvas ref={canvas} className="skin-canvas" />
        <canvas ref={outgoing} className="skin-outgoing" aria-hidden="true" />
      </div>
      <span id={hintId} className="sr-only">
        Drag to rotate. Use arrow keys to turn and Home to reset.
      </span>
      {state === "loading" ? (
        <span className="skin-loading" role="status" aria-label="Loading skin" />
      ) : null}
    </div>
  );
}

function crossfadeCanvases(main: HTMLCanvasElement, old: HTMLCanvasElement) {
  const style = getComputedStyle(main);
  const blur = style.getPropertyValue("--motion-blur").trim() || "0px";
  const timing = {
    duration: parseCssDuration(style.getPropertyValue("--motion-crossfade")),
    easing: style.getPropertyValue("--motion-ease-blend").trim() || "linear",
    fill: "forwards" as const,
  };
  old.animate?.(
    [
      { opacity: 1, filter: "blur(0px)" },
      { opacity: 0, filter: `blur(${blur})` },
    ],
    timing,
  );
  main.animate?.(
    [
      { opacity: 0, filter: `blur(${blur})` },
      { opacity: 1, filter: "blur(0px)" },
    ],
    timing,
  );
}
