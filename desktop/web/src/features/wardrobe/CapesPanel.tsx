// The official capes of the account, to preview one before applying it.
import { useEffect, useRef } from "react";
import type { AccountView } from "../../bridge/records";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";

export function CapesPanel({
  profile,
  restoring,
  chosen,
  active,
  onChoose,
}: {
  profile: AccountView;
  restoring: boolean;
  chosen: string | null;
  active: string | null;
  onChoose: (id: string | null) => void;
}) {
  const capes = profile.capes ?? [];
  const choices = [{ id: null, name: "No cape", url: undefined }, ...capes];
  return (
    <section className="wardrobe-panel" aria-labelledby="wardrobe-capes-title">
      <h2 id="wardrobe-capes-title">
        <ActionIcon name="cape" />
        Capes
      </h2>
      {capes.length > 0 ? (
        <div className="wardrobe-capes" role="group" aria-label="Preview an official cape">
          {choices.map((choice) => {
            const equipped = choice.id === active;
            const label = equipped ? `${choice.name}, equipped` : choice.name;
            return (
              <Tooltip key={choice.id ?? "none"} content={label} side="top">
                <button
                  type="button"
                  className="wardrobe-cape"
                  aria-label={label}
                  aria-pressed={choice.id === chosen}
                  data-equipped={equipped ? "" : undefined}
                  onClick={() => onChoose(choice.id)}
                >
                  {choice.url ? <CapeSwatch url={choice.url} /> : <span aria-hidden="true">∅</span>}
                  {equipped ? <ActionIcon name="check" className="wardrobe-check" /> : null}
                </button>
              </Tooltip>
            );
          })}
        </div>
      ) : (
        <p className="wardrobe-note">
          {restoring ? "Loading capes…" : "This account has no official capes."}
        </p>
      )}
    </section>
  );
}

/** The outer front panel of a cape: 10 × 16 pixels at (1, 1), scaled up without smoothing. */
function CapeSwatch({ url }: { url: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.referrerPolicy = "no-referrer";
    image.onload = () => {
      const context = canvas.current?.getContext("2d");
      if (!context) return;
      const k = image.naturalWidth / 64;
      context.imageSmoothingEnabled = false;
      context.drawImage(image, k, k, 10 * k, 16 * k, 0, 0, 40, 64);
    };
    image.src = url;
    return () => {
      image.onload = null;
    };
  }, [url]);
  return (
    <canvas
      ref={canvas}
      className="wardrobe-cape-swatch"
      width={40}
      height={64}
      aria-hidden="true"
    />
  );
}
