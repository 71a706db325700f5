// The shared kit's switches, checkboxes, selects and side-by-side choices.
import { Checkbox as BaseCheckbox } from "@base-ui/react/checkbox";
import { Combobox } from "@base-ui/react/combobox";
import { Radio } from "@base-ui/react/radio";
import { RadioGroup } from "@base-ui/react/radio-group";
import { Select as BaseSelect } from "@base-ui/react/select";
import { Switch as BaseSwitch } from "@base-ui/react/switch";
import { useId, useState, type ReactNode } from "react";
import { SearchField, SettingRow } from "./controls";
import { CrossfadeText } from "./display";
import { Tooltip } from "./feedback";
import { LineGlyph } from "./icons";

export function Switch({
  id,
  label,
  checked,
  disabled,
  onCheckedChange,
}: {
  id?: string;
  label: string;
  checked: boolean;
  disabled?: boolean;
  onCheckedChange: (checked: boolean) => void;
}) {
  return (
    <span className="settings-switch-field" data-disabled={disabled ? "" : undefined}>
      <BaseSwitch.Root
        id={id}
        className="settings-switch"
        aria-label={label}
        checked={checked}
        disabled={disabled}
        onCheckedChange={(value) => onCheckedChange(value)}
      >
        <BaseSwitch.Thumb className="settings-switch-thumb" />
      </BaseSwitch.Root>
    </span>
  );
}

export function SwitchRow({
  title,
  description,
  checked,
  disabled,
  onCheckedChange,
}: {
  title: string;
  description?: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onCheckedChange: (checked: boolean) => void;
}) {
  const id = useId();
  return (
    <SettingRow title={title} description={description} controlId={id}>
      <Switch
        id={id}
        label={title}
        checked={checked}
        disabled={disabled}
        onCheckedChange={onCheckedChange}
      />
    </SettingRow>
  );
}

/** A checkbox of the kit; a wrapping `label` names it. */
export function Checkbox({
  checked,
  disabled,
  onCheckedChange,
  className,
  "aria-label": ariaLabel,
}: {
  checked: boolean;
  disabled?: boolean;
  onCheckedChange: (checked: boolean) => void;
  className?: string;
  "aria-label"?: string;
}) {
  return (
    <BaseCheckbox.Root
      className={className ? `ui-checkbox ${className}` : "ui-checkbox"}
      checked={checked}
      disabled={disabled}
      aria-label={ariaLabel}
      onCheckedChange={(value) => onCheckedChange(value)}
    >
      <BaseCheckbox.Indicator className="ui-checkbox-indicator" aria-hidden="true">
        <LineGlyph d="m3 8 3 3 7-7" size={12} box={16} weight={2} />
      </BaseCheckbox.Indicator>
    </BaseCheckbox.Root>
  );
}

/** A setting chosen from a few choices shown side by side. */
export function ChoiceRow({
  title,
  label = title,
  value,
  options,
  onValueChange,
}: {
  title: string;
  /** The control's own name, where it differs from the row's title. */
  label?: string;
  value: string;
  options: readonly ChoiceOption[];
  onValueChange: (value: string) => void;
}) {
  return (
    <SettingRow title={title}>
      <ChoiceControl label={label} value={value} options={options} onValueChange={onValueChange} />
    </SettingRow>
  );
}

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
  content?: ReactNode;
  /** A note on the option, shown (searchable select only) as an installed mark. */
  info?: string;
  /** A note on the option, shown (searchable select only) as a warning mark. */
  warning?: string;
  recommendation?: string;
  /** A pictogram before the label, in the list and on the closed select. */
  icon?: ReactNode;
}

const Chevron = ({ size = 12 }: { size?: number }) => (
  <LineGlyph
    d="M3 4.5 6 7.5 9 4.5"
    size={size}
    box={12}
    weight={1.5}
    className="settings-select-icon"
  />
);

export function RecommendationStar({ recommendation }: { recommendation?: string }) {
  if (!recommendation) return null;
  return (
    <Tooltip content={recommendation} side="top">
      <svg
        className="select-option-star"
        role="img"
        aria-label={`${recommendation} version`}
        width="14"
        height="14"
        viewBox="0 0 24 24"
        fill="currentColor"
      >
        <path d="m12 2.5 2.9 6.1 6.6.8-4.9 4.6 1.3 6.6L12 17.3l-5.9 3.3 1.3-6.6-4.9-4.6 6.6-.8Z" />
      </svg>
    </Tooltip>
  );
}

/** A mark an option carries for a note: an image named by the note, which shows it as a tooltip,
 * also to the keyboard. */
function NoteMark({
  note,
  className,
  children,
}: {
  note: string;
  className: string;
  children: ReactNode;
}) {
  return (
    <Tooltip content={note} side="right">
      <span className={className} role="img" aria-label={note} tabIndex={0}>
        {children}
      </span>
    </Tooltip>
  );
}

/** The installed and warning marks of a searchable option. */
function OptionMarks({
  info,
  warning,
}: {
  info?: string | undefined;
  warning?: string | undefined;
}) {
  return (
    <>
      {info ? (
        <NoteMark note={info} className="settings-select-check select-option-installed">
          ✓
        </NoteMark>
      ) : null}
      {warning ? (
        <NoteMark note={warning} className="select-option-warning">
          <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true">
            <circle cx="8" cy="8" r="7" fill="currentColor" />
            <path d="M8 4.25v4.5" stroke="#141414" strokeWidth="1.6" strokeLinecap="round" />
            <circle cx="8" cy="11.4" r="0.95" fill="#141414" />
          </svg>
        </NoteMark>
      ) : null}
    </>
  );
}

export function Select({
  label,
  value,
  options,
  onValueChange,
  showLabel = false,
  popupClassName,
  disabled,
  searchable = false,
  placeholder,
  transitionValue = false,
}: {
  label: string;
  value: string;
  options: readonly SelectOption[];
  onValueChange: (value: string) => void;
  showLabel?: boolean;
  popupClassName?: string;
  disabled?: boolean;
  searchable?: boolean;
  placeholder?: string;
  /** Searchable only: fade the shown value from one option's label to the next. */
  transitionValue?: boolean;
}) {
  if (searchable)
    return (
      <SearchableSelect
        label={label}
        value={value}
        options={options}
        onValueChange={onValueChange}
        showLabel={showLabel}
        popupClassName={popupClassName}
        disabled={disabled}
        placeholder={placeholder}
        transitionValue={transitionValue}
      />
    );
  const selected = options.find((option) => option.value === value);
  return (
    <div className={`settings-select-field ${showLabel ? "settings-labeled-control" : ""}`}>
      <BaseSelect.Root
        value={value}
        disabled={disabled}
        onValueChange={(next) => {
          if (typeof next === "string") onValueChange(next);
        }}
      >
        {showLabel ? (
          <BaseSelect.Label className="settings-select-label">{label}</BaseSelect.Label>
        ) : null}
        <BaseSelect.Trigger className="settings-select" aria-label={showLabel ? undefined : label}>
          <span className="settings-select-value">
            {selected?.icon}
            {selected?.label ?? placeholder ?? ""}
          </span>
          <Chevron />
        </BaseSelect.Trigger>
        <BaseSelect.Portal>
          <BaseSelect.Positioner
            className="select-positioner"
            sideOffset={4}
            alignItemWithTrigger={false}
          >
            <BaseSelect.Popup className={`settings-select-popup ${popupClassName ?? ""}`}>
              {options.map((option) => (
                <BaseSelect.Item
                  key={option.value}
                  value={option.value}
                  disabled={option.disabled}
                  className="settings-select-item"
                >
                  {option.icon}
                  <BaseSelect.ItemText>{option.label}</BaseSelect.ItemText>
                  <BaseSelect.ItemIndicator className="settings-select-check">
                    ✓
                  </BaseSelect.ItemIndicator>
                </BaseSelect.Item>
              ))}
            </BaseSelect.Popup>
          </BaseSelect.Positioner>
        </BaseSelect.Portal>
      </BaseSelect.Root>
    </div>
  );
}

function SearchableSelect({
  label,
  value,
  options,
  onValueChange,
  showLabel,
  popupClassName,
  disabled,
  placeholder = "Select…",
  transitionValue,
}: {
  label: string;
  value: string;
  options: readonly SelectOption[];
  onValueChange: (value: string) => void;
  showLabel: boolean;
  popupClassName?: string;
  disabled?: boolean;
  placeholder?: string;
  transitionValue: boolean;
}) {
  const [query, setQuery] = useState("");
  const labelId = useId();
  const selected = options.find((option) => option.value === value);
  return (
    <div className={`settings-select-field ${showLabel ? "settings-labeled-control" : ""}`}>
      {showLabel ? (
        <span className="settings-select-label" id={labelId}>
          {label}
        </span>
      ) : null}
      <Combobox.Root<SelectOption>
        items={options}
        value={selected ?? null}
        onValueChange={(next) => {
          if (next && !next.disabled) onValueChange(next.value);
        }}
        itemToStringLabel={(option) => option.label}
        itemToStringValue={(option) => option.value}
        isItemEqualToValue={(item, held) => item.value === held.value}
        inputValue={query}
        onInputValueChange={setQuery}
        onOpenChangeComplete={(open) => !open && setQuery("")}
        disabled={disabled}
        autoHighlight
      >
        <Combobox.Trigger
          className="settings-select searchable-select"
          aria-label={showLabel ? undefined : label}
          aria-labelledby={showLabel ? labelId : undefined}
        >
          {selected?.icon}
          <span className="searchable-select-value">
            {transitionValue ? (
              <CrossfadeText value={selected?.label ?? placeholder}>
                {selected ? (selected.content ?? selected.label) : placeholder}
              </CrossfadeText>
            ) : selected ? (
              (selected.content ?? selected.label)
            ) : (
              placeholder
            )}
          </span>
          <RecommendationStar recommendation={selected?.recommendation} />
          <Chevron size={16} />
        </Combobox.Trigger>
        <Combobox.Portal>
          <Combobox.Positioner
            className="select-positioner"
            sideOffset={4}
            align="start"
            collisionPadding={8}
          >
            <Combobox.Popup
              className={`settings-select-popup searchable-select-popup ${popupClassName ?? ""}`}
              aria-label={label}
            >
              <SearchField
                aria-label={`Search ${label.toLowerCase()}`}
                value={query}
                onValueChange={setQuery}
                field={({ value: _value, onChange: _onChange, ...input }) => (
                  <Combobox.Input {...input} />
                )}
              />
              <Combobox.Empty className="searchable-select-empty">No matches.</Combobox.Empty>
              <Combobox.List className="searchable-select-results" aria-label={label}>
                {(option: SelectOption) => (
                  <Combobox.Item
                    key={option.value}
                    value={option}
                    disabled={option.disabled}
                    className="settings-select-item"
                  >
                    {option.icon}
                    <span className="searchable-select-option">
                      {option.content ?? option.label}
                    </span>
                    <OptionMarks info={option.info} warning={option.warning} />
                    <RecommendationStar recommendation={option.recommendation} />
                    <Combobox.ItemIndicator className="settings-select-check">
                      ✓
                    </Combobox.ItemIndicator>
                  </Combobox.Item>
                )}
              </Combobox.List>
            </Combobox.Popup>
          </Combobox.Positioner>
        </Combobox.Portal>
      </Combobox.Root>
    </div>
  );
}

export interface ChoiceOption {
  value: string;
  label: string;
  icon?: ReactNode;
}

export function ChoiceControl({
  label,
  value,
  options,
  onValueChange,
  disabled,
}: {
  label: string;
  value: string;
  options: readonly ChoiceOption[];
  onValueChange: (value: string) => void;
  disabled?: boolean;
}) {
  const index = Math.max(
    0,
    options.findIndex((option) => option.value === value),
  );
  return (
    <div className="settings-choice-field">
      <RadioGroup
        className="settings-choice"
        aria-label={label}
        value={value}
        disabled={disabled}
        onValueChange={(next) => onValueChange(String(next))}
        style={
          {
            gridTemplateColumns: `repeat(${options.length}, minmax(82px, 1fr))`,
            "--choice-index": index,
            "--choice-count": options.length,
          } as React.CSSProperties
        }
      >
        <span className="settings-choice-indicator" aria-hidden="true" />
        {options.map((option) => (
          <Radio.Root key={option.value} value={option.value} className="settings-choice-option">
            {option.icon}
            {option.label}
          </Radio.Root>
        ))}
      </RadioGroup>
    </div>
  );
}
