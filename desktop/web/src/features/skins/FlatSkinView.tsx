// The flat front view of a skin, drawn on a 2D canvas where 3D cannot be shown, full size or as
// a library thumbnail.
import { useEffect, useRef, useState } from "react";
import type { SkinView } from "../../bridge/records";
import { Button } from "../../ui/controls";
import { drawFlatSkin, isAbort, loadSkinImage } from "./skinPictures";

export function FlatSkinView({
  skin,
  name,
  thumbnail = false,
}: {
  skin: SkinView;
  name: string;
  thumbnail?: boolean;
}) {
  const [state, setState] = useState<"loading" | "ready" | "failed">("loading");
  const [attempt, setAttempt] = useState(0);
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const abort = new AbortController();
    setState("loading");
    loadSkinImage(skin.url, abort.signal)
      .then((image) => {
        if (!canvas.current) return;
        drawFlatSkin(canvas.current, image, skin.model === "slim");
        setState("ready");
      })
      .catch((error: unknown) => !isAbort(error) && setState("failed"));
    return () => abort.abort();
  }, [skin.url, skin.model, attempt]);
  const size = thumbnail ? [48, 96] : [192, 384];
  return (
    <div
      className={thumbnail ? "wardrobe-skin-thumbnail flat-skin" : "player-skin flat-skin"}
      aria-hidden={thumbnail ? true : undefined}
      data-state={state}
    >
      <canvas
        ref={canvas}
        width={size[0]}
        height={size[1]}
        role={thumbnail ? undefined : "img"}
        aria-label={thumbnail ? undefined : `${name}’s Minecraft skin, front view`}
        hidden={state !== "ready"}
      />
      {state === "loading" && !thumbnail ? <p role="status">Loading your skin…</p> : null}
      {state === "failed" ? (
        thumbnail ? (
          <span className="skin-preview-unavailable">Preview unavailable</span>
        ) : (
          <p role="status">
            Couldn’t load your skin.{" "}
            <Button variant="text" onClick={() => setAttempt((n) => n + 1)}>
              Retry skin
            </Button>
          </p>
        )
      ) : null}
    </div>
  );
}
