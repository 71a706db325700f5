// The shared kit of buttons, fields and setting rows. Switches, checkboxes, selects and choices
// are in choices.tsx, so that a page without them does not load their script.
import {
  useId,
  useRef,
  useState,
  type ButtonHTMLAttributes,
  type InputHTMLAttributes,
  type MouseEvent as ReactMouseEvent,
  type ReactNode,
  type Ref,
} from "react";
import { Tooltip } from "./feedback";
import { AssetIcon, LineGlyph } from "./icons";

type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & { ref?: Ref<HTMLButtonElement> };

export function Button({
  variant = "secondary",
  className,
  type = "button",
  ...rest
}: ButtonProps & { variant?: "secondary" | "primary" | "text" }) {
  const base = variant === "text" ? "text-button" : `button ${variant}`;
  return <button type={type} className={className ? `${base} ${className}` : base} {...rest} />;
}

export function IconButton({ className, type = "button", ...rest }: ButtonProps) {
  return (
    <button
      type={type}
      className={className ? `icon-button ${className}` : "icon-button"}
      {...rest}
    />
  );
}

export function TextField({
  label,
  hint,
  error,
  id,
  ...input
}: InputHTMLAttributes<HTMLInputElement> & {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  ref?: Ref<HTMLInputElement>;
}) {
  const generated = useId();
  const inputId = id ?? generated;
  const note = error ?? hint;
  const describedBy = [input["aria-describedby"], note ? `${inputId}-description` : undefined]
    .filter(Boolean)
    .join(" ");
  return (
    <div
      className="text-field"
      data-disabled={input.disabled ? "" : undefined}
      data-invalid={error ? "" : undefined}
    >
      <label htmlFor={inputId}>{label}</label>
      <input
        {...input}
        id={inputId}
        aria-invalid={error ? true : input["aria-invalid"]}
        aria-describedby={describedBy || undefined}
      />
      {note ? (
        <p
          id={`${inputId}-description`}
          className={error ? "field-description field-error" : "field-description"}
        >
          {note}
        </p>
      ) : null}
    </div>
  );
}

/** The mousedown handler of a text field's box: a press in the box outside the input (its frame,
 * its glyph, its clear button, or the place where that button was before it went) puts the
 * focus in the input or keeps it there, as a press on the input would; one on the input goes
 * ahead, to place the caret and select text. The later presses of a double click on the clear
 * button land on the frame once the button has gone, and the typing that follows belongs in the
 * field. */
export function keepFocusInField(input: () => HTMLInputElement | null) {
  return (event: ReactMouseEvent<HTMLElement>) => {
    const field = input();
    if (!field || event.target === field) return;
    if (!event.currentTarget.contains(event.target as Node)) return; // a popup of the box
    event.preventDefault();
    if (!field.disabled) field.focus({ preventScroll: true });
  };
}

type FieldProps = Omit<InputHTMLAttributes<HTMLInputElement>, "size"> & {
  ref: (element: HTMLInputElement | null) => void;
};

export function SearchField({
  className,
  size = "compact",
  value,
  onValueChange,
  field = (props) => <input {...props} />,
  ...input
}: Omit<InputHTMLAttributes<HTMLInputElement>, "size" | "onChange"> & {
  size?: "compact" | "large";
  value: string;
  onValueChange: (value: string) => void;
  ref?: Ref<HTMLInputElement>;
  /** Renders the text input itself, for a field that a widget of its own drives. */
  field?: (props: FieldProps) => ReactNode;
}) {
  const generated = useId();
  const id = input.id ?? generated;
  const label = input["aria-label"] ?? "Search";
  const inputRef = useRef<HTMLInputElement | null>(null);
  const empty = value === "";
  return (
    <div
      className={`search-field ${className ?? ""}`}
      data-size={size}
      onMouseDown={keepFocusInField(() => inputRef.current)}
    >
      <Tooltip content={label} disabled={!!input.disabled}>
        <label className="search-glyph" htmlFor={id} aria-label={label}>
          <AssetIcon icon="settings/imgSearch.svg" />
        </label>
      </Tooltip>
      {field({
        ...input,
        ref: (element: HTMLInputElement | null) => {
          inputRef.current = element;
          if (typeof input.ref === "function") input.ref(element);
          else if (input.ref) input.ref.current = element;
        },
        id,
        type: "search",
        placeholder: input.placeholder ?? "Search…",
        value,
        onChange: (event) => onValueChange(event.target.value),
      })}
      <Tooltip content={`Clear ${label.toLowerCase()}`}>
        <IconButton
          className="search-clear"
          aria-label={`Clear ${label.toLowerCase()}`}
          data-empty={empty ? "" : undefined}
          disabled={empty || !!input.disabled || !!input.readOnly}
          tabIndex={empty ? -1 : 0}
          onClick={() => {
            onValueChange("");
            inputRef.current?.focus({ preventScroll: true });
          }}
        >
          <LineGlyph d="M4.5 4.5l7 7M11.5 4.5l-7 7" size={16} weight={1.8} />
        </IconButton>
      </Tooltip>
    </div>
  );
}

export function SettingRow({
  title,
  description,
  controlId,
  children,
}: {
  title: ReactNode;
  description?: ReactNode;
  controlId?: string;
  children: ReactNode;
}) {
  return (
    <div className="setting-row">
      <div className="setting-copy">
        {controlId ? (
          <label htmlFor={controlId}>{title}</label>
        ) : (
          <span className="setting-title">{title}</span>
        )}
        {description ? <p>{description}</p> : null}
      </div>
      <div className="setting-control">{children}</div>
    </div>
  );
}

export function NumberField({
  label,
  name,
  value,
  onValueChange,
  ...input
}: Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange"> & {
  label: string;
  name: string;
  value: number | null | undefined;
  onValueChange: (value: number) => void;
}) {
  const id = useId();
  const [message, setMessage] = useState("");
  return (
    <div className="text-field" data-disabled={input.disabled ? "" : undefined}>
      <label htmlFor={id}>{label}</label>
      <input
        {...input}
        id={id}
        name={name}
        type="number"
        step={1}
        required
        inputMode="numeric"
        value={value ? String(value) : ""}
        onChange={(event) => {
          setMessage(event.target.validationMessage);
          onValueChange(event.target.value === "" ? 0 : Math.trunc(Number(event.target.value)));
        }}
      />
      {message ? <p className="field-description field-error">{message}</p> : null}
    </div>
  );
}
