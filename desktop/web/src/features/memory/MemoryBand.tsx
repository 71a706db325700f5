import { Slider } from "@base-ui/react/slider";
import { useEffect, useState } from "react";
import * as commands from "../../bridge/commands";
import type { MemoryAdvice } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import {
  gibText,
  memoryNote,
  mibFromGib,
  overBudget,
  previewAdvice,
  reserveText,
  sourceLabel,
  suggestionLabel,
} from "../../lib/memory";
import { isDesignPreview } from "../../store/provider";
import { Button } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { CrossfadeText } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";

const MAX_MB = 262_144;
const requests = new Map<string, Promise<MemoryAdvice>>();
const answers = new Map<string, MemoryAdvice>();

/** One `memory_advice` request per recommendation and modded flag for the life of the page. */
function useAdvice(recommendation: number | null | undefined, modded: boolean) {
  const key = `${recommendation ?? "generic"}:${modded}`;
  const preview = isDesignPreview();
  const [state, setState] = useState<{ key: string; advice?: MemoryAdvice; failed: boolean }>(
    () => ({
      key,
      advice: preview ? previewAdvice(recommendation, modded) : answers.get(key),
      failed: !preview && !isNative(),
    }),
  );
  useEffect(() => {
    if (preview)
      return setState({ key, advice: previewAdvice(recommendation, modded), failed: false });
    if (!isNative()) return setState({ key, failed: true });
    const held = answers.get(key);
    if (held) return setState({ key, advice: held, failed: false });
    let alive = true;
    let request = requests.get(key);
    if (!request) {
      request = commands.memoryAdvice(recommendation ?? null, modded);
      requests.set(key, request);
      request.then(
        (advice) => answers.set(key, advice),
        () => requests.delete(key),
      );
    }
    setState({ key, failed: false });
    request.then(
      (advice) => alive && setState({ key, advice, failed: false }),
      () => alive && setState({ key, failed: true }),
    );
    return () => {
      alive = false;
    };
  }, [key, preview, recommendation, modded]);
  return state.key === key ? state : { key, failed: false };
}

export function MemoryBand({
  minimum,
  maximum,
  disabled = false,
  recommendation,
  modded = false,
  mode = "custom",
  onModeChange,
  onChange,
}: {
  minimum: number;
  maximum: number;
  disabled?: boolean;
  recommendation?: number | null;
  modded?: boolean;
  mode?: "auto" | "custom";
  onModeChange?: (mode: "auto" | "custom") => void;
  onChange: (range: [number, number]) => void;
}) {
  const { advice, failed } = useAdvice(recommendation, modded);
  const [startedCustom] = useState(mode === "custom");
  const [switched, setSwitched] = useState(false);
  const custom = mode === "custom";
  const ceiling = advice?.ceiling;
  const note = memoryNote(advice, maximum);
  const exceeds = ceiling !== undefined && (minimum > ceiling || maximum > ceiling);
  const sliderMax = ceiling ?? Math.max(maximum, 512);
  const label = advice ? sourceLabel(advice, modded) : "";
  return (
    <div className="memory-band">
      <div className="memory-mode-row">
        {onModeChange ? (
          <Select
            label="Memory allocation"
            value={mode}
            disabled={disabled}
            options={[
              { value: "auto", label: "Auto" },
              { value: "custom", label: "Custom" },
            ]}
            onValueChange={(next) => {
              if (next === "custom" && advice && !startedCustom && !switched) {
                setSwitched(true);
                onChange([advice.minimum, advice.maximum]);
              }
              onModeChange(next === "auto" ? "auto" : "custom");
            }}
          />
        ) : null}
        {custom ? (
          <span className="memory-suggestion-slot">
            {advice && maximum !== advice.maximum ? (
              <Tooltip content={`${label}. Reserves ${reserveText(advice)} GiB for the system.`}>
                <Button
                  className="memory-apply"
                  disabled={disabled}
                  onClick={() => onChange([Math.min(minimum, advice.maximum), advice.maximum])}
                >
                  {suggestionLabel(advice)}
                </Button>
              </Tooltip>
            ) : null}
          </span>
        ) : (
          <Tooltip
            content={
              advice
                ? `${label}. Starts at ${gibText(advice.minimum)} GiB and reserves ${reserveText(advice)} GiB for the system.`
                : "Calculated before launch"
            }
          >
            <span className="memory-auto-value" tabIndex={0}>
              <CrossfadeText
                value={
                  advice ? `${gibText(advice.maximum)} GiB maximum` : failed ? "Unavailable" : "…"
                }
              />
            </span>
          </Tooltip>
        )}
      </div>
      <div className="disclosure-panel memory-custom" hidden={!custom} inert={!custom}>
        <div className="memory-fields" role="group" aria-label="Memory allocation in GiB">
          {(["Minimum", "Maximum"] as const).map((which) => {
            const value = which === "Minimum" ? minimum : maximum;
            const bounds =
              which === "Minimum"
                ? { min: 0.25, max: Math.min(maximum, ceiling ?? MAX_MB) / 1024 }
                : {
                    min: Math.min(minimum, ceiling ?? MAX_MB) / 1024,
                    max: (ceiling ?? MAX_MB) / 1024,
                  };
            return (
              <label key={which} className="memory-value">
                {which}
                <input
                  type="number"
                  step={0.25}
                  {...bounds}
                  aria-label={`${which} memory (GiB)`}
                  title={`${which} memory (GiB)`}
                  disabled={disabled || !custom}
                  defaultValue={gibText(value)}
                  key={value}
                  onChange={(event) => {
                    if (event.target.value === "") return;
                    const mib = mibFromGib(Number(event.target.value));
                    onChange(which === "Minimum" ? [mib, maximum] : [Math.min(minimum, mib), mib]);
                  }}
                />
                <span className="memory-unit">GiB</span>
              </label>
            );
          })}
        </div>
        <Slider.Root
          className="memory-slider"
          value={[Math.min(minimum, sliderMax), Math.min(maximum, sliderMax)]}
          min={256}
          max={sliderMax}
          step={256}
          largeStep={1024}
          disabled={disabled || !custom || ceiling === undefined || exceeds}
          onValueChange={(value) => {
            if (Array.isArray(value)) onChange([value[0]!, value[1]!]);
          }}
        >
          <Slider.Control
            className="memory-slider-control"
            title={note ?? (advice ? `${label}: ${gibText(advice.maximum)} GiB.` : undefined)}
          >
            <Slider.Track className="memory-slider-track">
              <Slider.Indicator className="memory-slider-range" />
              <Slider.Thumb
                className="memory-slider-thumb"
                index={0}
                aria-label="Minimum memory"
                getAriaValueText={(_f, v) => `${gibText(v)} GiB minimum`}
              />
              <Slider.Thumb
                className="memory-slider-thumb"
                index={1}
                aria-label="Maximum memory"
                getAriaValueText={(_f, v) => `${gibText(v)} GiB maximum`}
              />
            </Slider.Track>
          </Slider.Control>
        </Slider.Root>
        <div className="memory-range-limits">
          <span>256 MiB</span>
          <span>{advice ? `${gibText(advice.total)} GiB installed` : "—"}</span>
        </div>
      </div>
      {(custom || (advice && overBudget(advice))) && note ? (
        <p className="memory-status" role="status">
          {note}
        </p>
      ) : null}
      {failed ? (
        <p className="settings-note">
          {custom
            ? "System memory unavailable. You can still enter an allocation."
            : "Couldn’t detect system memory. Choose Custom to set an allocation."}
        </p>
      ) : null}
    </div>
  );
}
