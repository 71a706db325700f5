// The screenshots of every instance, read again every 15 s while the gallery is open. A shot
// removed here stays removed even if a read that started before the removal answers later.
import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Gallery } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { PeriodicTask } from "../../lib/periodicTask";
import { galleryShot, type GalleryShot } from "../../lib/screenshots";

export interface GalleryState {
  shots: GalleryShot[];
  unavailable: string[];
}

const fromGallery = (gallery: Gallery): GalleryState => {
  const now = Date.now();
  return {
    shots: gallery.shots.map((shot) => galleryShot(shot, now)),
    unavailable: gallery.unavailable,
  };
};

export function useGallery() {
  const native = isNative();
  const [gallery, setGallery] = useState<GalleryState | undefined>(
    native ? undefined : { shots: [], unavailable: [] },
  );
  const [error, setError] = useState("");
  const generation = useRef(0);
  useEffect(() => {
    if (!native) return;
    const task = new PeriodicTask(
      async (isAlive) => {
        const held = generation.current;
        try {
          const answer = await commands.screenshots();
          if (isAlive() && held === generation.current) {
            setGallery(fromGallery(answer));
            setError("");
          }
          return true;
        } catch (failure) {
          if (isAlive()) setError(errorText(failure));
          return false;
        }
      },
      15_000,
      30_000,
    );
    return () => task.stop();
  }, [native]);
  const removeShot = (shot: GalleryShot) => {
    generation.current += 1;
    setGallery((held) =>
      held
        ? {
            ...held,
            shots: held.shots.filter(
              (entry) => !(entry.instanceId === shot.instanceId && entry.key === shot.key),
            ),
          }
        : held,
    );
  };
  return { gallery, error, removeShot };
}
