import { NumberField as BaseNumberField } from "@base-ui/react/number-field";
import { Slider } from "@base-ui/react/slider";
import { Tooltip as BaseTooltip } from "@base-ui/react/tooltip";
import { useEffect, useId, useRef, useState } from "react";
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
import { keyboardMode, Tooltip } from "../../ui/feedback";

const MAX_MB = 262_144;
/** GiB with at most three decimals and no digit grouping. */
const GIB_FORMAT: Intl.NumberFormatOptions = { maximumFractionDigits: 3, useGrouping: false };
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
        <GibFields
          minimum={minimum}
          maximum={maximum}
          ceiling={ceiling}
          disabled={disabled || !custom}
          onChange={onChange}
        />
        <MemorySlider
          minimum={minimum}
          maximum={maximum}
          max={sliderMax}
          disabled={disabled || !custom || ceiling === undefined || exceeds}
          feedback={
            custom && !disabled && advice
              ? {
                  warning: note !== undefined,
                  text: note ?? `${label}: ${gibText(advice.maximum)} GiB.`,
                }
              : undefined
          }
          onChange={onChange}
        />
        <div className="memory-range-limits">
          <span>256 MiB</span>
          <span>{advice ? `${gibText(advice.total)} GiB installed` : "—"}</span>
        </div>
      </div>
      {(custom || (advice && overBudget(advice))) && note ? (
        <p className="memory-status" role="status">
          <CrossfadeText value={note} />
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

/** The allocation typed in GiB; the text being typed stays until the field loses focus. */
function GibFields({
  minimum,
  maximum,
  ceiling,
  disabled,
  onChange,
}: {
  minimum: number;
  maximum: number;
  ceiling: number | undefined;
  disabled: boolean;
  onChange: (range: [number, number]) => void;
}) {
  const top = ceiling ?? MAX_MB;
  const fields = [
    {
      which: "Minimum",
      value: minimum,
      min: 0.25,
      max: Math.min(maximum, top) / 1024,
      send: (mib: number): [number, number] => [mib, maximum],
    },
    {
      which: "Maximum",
      value: maximum,
      min: Math.min(minimum, top) / 1024,
      max: top / 1024,
      send: (mib: number): [number, number] => [Math.min(minimum, mib), mib],
    },
  ] as const;
  return (
    <div className="memory-fields" role="group" aria-label="Memory allocation in GiB">
      {fields.map((field) => (
        <BaseNumberField.Root
          key={field.which}
          className="memory-value"
          value={field.value / 1024}
          min={field.min}
          max={field.max}
          step={0.25}
          smallStep={0.25}
          largeStep={1}
          format={GIB_FORMAT}
          disabled={disabled}
          onValueChange={(gib) => {
            if (gib !== null) onChange(field.send(mibFromGib(gib)));
          }}
        >
          <span aria-hidden="true">{field.which}</span>
          <BaseNumberField.Input
            aria-label={`${field.which} memory (GiB)`}
            title={`${field.which} memory (GiB)`}
          />
          <span className="memory-unit">GiB</span>
        </BaseNumberField.Root>
      ))}
    </div>
  );
}

/**
 * The two-thumb slider with its feedback: shown above it while the pointer is over it or held
 * down, or a thumb has keyboard focus; Escape closes it.
 */
function MemorySlider({
  minimum,
  maximum,
  max,
  disabled,
  feedback,
  onChange,
}: {
  minimum: number;
  maximum: number;
  max: number;
  disabled: boolean;
  feedback: { warning: boolean; text: string } | undefined;
  onChange: (range: [number, number]) => void;
}) {
  const control = useRef<HTMLDivElement>(null);
  const feedbackId = useId();
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [held, setHeld] = useState(false);
  useEffect(() => {
    if (!held) return;
    const release = () => setHeld(false);
    window.addEventListener("pointerup", release);
    window.addEventListener("pointercancel", release);
    return () => {
      window.removeEventListener("pointerup", release);
      window.removeEventListener("pointercancel", release);
    };
  }, [held]);
  const open = feedback !== undefined && (hovered || focused || held);
  const thumb = (index: 0 | 1, which: string, valueText: (gib: string) => string) => (
    <Slider.Thumb
      className="memory-slider-thumb"
      index={index}
      aria-label={`${which} memory`}
      aria-describedby={feedback ? feedbackId : undefined}
      getAriaValueText={(_formatted, value) => valueText(gibText(value))}
      onFocus={() => setFocused(keyboardMode())}
      onBlur={() => setFocused(false)}
    />
  );
  return (
    <>
      <Slider.Root
        className="memory-slider"
        value={[Math.min(minimum, max), Math.min(maximum, max)]}
        min={256}
        max={max}
        step={256}
        largeStep={1024}
        // The thumbs may meet; one never moves the other.
        thumbCollisionBehavior="none"
        disabled={disabled}
        onValueChange={(value) => {
          if (Array.isArray(value)) onChange([value[0]!, value[1]!]);
        }}
        onPointerEnter={() => setHovered(true)}
        onPointerLeave={() => setHovered(false)}
        onPointerDown={() => setHeld(true)}
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          setHovered(false);
          setFocused(false);
          setHeld(false);
        }}
      >
        <Slider.Control className="memory-slider-control" ref={control}>
          <Slider.Track className="memory-slider-track">
            <Slider.Indicator className="memory-slider-range" />
            {thumb(0, "Minimum", (gib) => `${gib} GiB minimum`)}
            {thumb(1, "Maximum", (gib) => `${gib} GiB maximum`)}
          </Slider.Track>
        </Slider.Control>
      </Slider.Root>
      {feedback ? (
        <BaseTooltip.Root open={open}>
          <BaseTooltip.Portal keepMounted>
            <BaseTooltip.Positioner
              className="tooltip-positioner"
              anchor={control}
              side="top"
              align="center"
              sideOffset={10}
              collisionPadding={12}
            >
              <BaseTooltip.Popup
                id={feedbackId}
                role="tooltip"
                className="tooltip-content memory-feedback"
                data-warning={feedback.warning ? "" : undefined}
              >
                <span className="memory-feedback-heading">
                  Memory allocation{" "}
                  <strong>
                    {gibText(minimum)}–{gibText(maximum)} GiB
                  </strong>
                </span>
                <span className="memory-feedback-description">{feedback.text}</span>
              </BaseTooltip.Popup>
            </BaseTooltip.Positioner>
          </BaseTooltip.Portal>
        </BaseTooltip.Root>
      ) : null}
    </>
  );
}
