// The 3D pictures of the skin library's cards, drawn in turn by one renderer the page shares.
import { useEffect, useRef, useState } from "react";
import type { SkinView } from "../../bridge/records";
import { FlatSkinView } from "./FlatSkinView";
import type { SkinRenderer } from "./skinRenderer";
import {
  createRenderer,
  isAbort,
  loadRendererScript,
  loadSkinImage,
  prepareSkinTexture,
  skinKey,
} from "./skinPictures";

/** The page's shared thumbnail renderer, disposed with the page. */
export class ThumbnailStudio {
  private held: Promise<{ canvas: HTMLCanvasElement; renderer: SkinRenderer }> | undefined;
  private queue: Promise<unknown> = Promise.resolve();

  private studio() {
    this.held ??= (async () => {
      const canvas = document.createElement("canvas");
      canvas.width = THUMBNAIL_SIZE[0];
      canvas.height = THUMBNAIL_SIZE[1];
      const renderer = await createRenderer(canvas, () => (this.held = undefined), "thumbnail");
      return { canvas, renderer };
    })();
    this.held.catch(() => (this.held = undefined));
    return this.held;
  }

  /** Draws one skin into a card's canvas; the drawings run one at a time. */
  draw(target: HTMLCanvasElement, image: HTMLImageElement, slim: boolean): Promise<void> {
    const run = this.queue.then(async () => {
      const prepared = prepareSkinTexture(image);
      const { canvas, renderer } = await this.studio();
      renderer.setSkin(prepared.texture, slim, prepared.legacy);
      const context = target.getContext("2d");
      if (!context) throw new Error("Canvas unavailable");
      context.clearRect(0, 0, target.width, target.height);
      context.drawImage(canvas, 0, 0);
    });
    this.queue = run.catch(() => undefined);
    return run;
  }

  dispose() {
    const held = this.held;
    this.held = undefined;
    void held?.then(
      ({ renderer }) => renderer.dispose(),
      () => undefined,
    );
  }
}

const THUMBNAIL_SIZE = [192, 264] as const;

export function SkinThumbnail({
  skin,
  name,
  studio,
}: {
  skin: SkinView;
  name: string;
  studio: ThumbnailStudio;
}) {
  // The skin that could not be drawn; another skin is drawn on a fresh canvas.
  const [failedFor, setFailedFor] = useState<string>();
  const canvas = useRef<HTMLCanvasElement>(null);
  const key = skinKey(skin);
  useEffect(() => {
    const abort = new AbortController();
    Promise.all([loadSkinImage(skin.url, abort.signal), loadRendererScript()])
      .then(([image]) => {
        if (abort.signal.aborted || !canvas.current) return;
        return studio.draw(canvas.current, image, skin.model === "slim");
      })
      .catch((error: unknown) => !isAbort(error) && !abort.signal.aborted && setFailedFor(key));
    return () => abort.abort();
  }, [key, skin.url, skin.model, studio]);
  if (failedFor === key) return <FlatSkinView skin={skin} name={name} thumbnail />;
  return (
    <canvas
      ref={canvas}
      className="wardrobe-skin-thumbnail"
      width={THUMBNAIL_SIZE[0]}
      height={THUMBNAIL_SIZE[1]}
      aria-hidden="true"
    />
  );
}
