// Settings that the launcher's defaults and each instance share: the game window and the Java
// runtime.
import { NumberField } from "./controls";
import { ChoiceRow } from "./choices";

export interface GameWindow {
  width: number;
  height: number;
  fullscreen: boolean;
}

export function GameWindowControl({
  value,
  onChange,
}: {
  value: GameWindow;
  onChange: (value: GameWindow) => void;
}) {
  return (
    <>
      <ChoiceRow
        title="Window mode"
        label="Game window mode"
        value={value.fullscreen ? "fullscreen" : "windowed"}
        options={[
          { value: "windowed", label: "Windowed" },
          { value: "fullscreen", label: "Fullscreen" },
        ]}
        onValueChange={(mode) => onChange({ ...value, fullscreen: mode === "fullscreen" })}
      />
      <div className="window-size-fields">
        <NumberField
          label="Window width (px)"
          name="window-width"
          min={320}
          max={16384}
          value={value.width}
          disabled={value.fullscreen}
          onValueChange={(width) => onChange({ ...value, width })}
        />
        <NumberField
          label="Window height (px)"
          name="window-height"
          min={240}
          max={16384}
          value={value.height}
          disabled={value.fullscreen}
          onValueChange={(height) => onChange({ ...value, height })}
        />
      </div>
    </>
  );
}

export function JavaRuntimeControl({
  custom,
  onChange,
}: {
  custom: boolean;
  onChange: (custom: boolean) => void;
}) {
  return (
    <ChoiceRow
      title="Java runtime"
      value={custom ? "custom" : "automatic"}
      options={[
        { value: "automatic", label: "Automatic" },
        { value: "custom", label: "Custom" },
      ]}
      onValueChange={(choice) => onChange(choice === "custom")}
    />
  );
}
