// Display blocks: empty states, cross-fades, progress, collapsible sections and inline search.
import { Collapsible } from "@base-ui/react/collapsible";
import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from "react";
import type { LaunchProgress } from "../bridge/records";
import { launchCaption, parseCssDuration } from "../lib/format";
import { IconButton, keepFocusInField } from "./controls";
import { keyboardMode, prefersReducedMotion, Tooltip } from "./feedback";
import { ActionIcon, AssetIcon, DesignAsset, type ActionIconName, LineGlyph } from "./icons";
import { TruncatedText } from "./text";

export function EmptyState({
  icon,
  title,
  description,
  action,
}: {
  icon: ActionIconName | ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="collection-empty" role="status">
      <span className="collection-empty-icon" aria-hidden="true">
        {typeof icon === "string" ? <ActionIcon name={icon} /> : icon}
      </span>
      <h3>{title}</h3>
      {description ? <p>{description}</p> : null}
      {action}
    </div>
  );
}

/** The time past the fade's length after which the outgoing layer goes, should no transition end
 * be reported (its box hidden, the fade taken back by the page). */
const FADE_GRACE_MS = 50;

/**
 * Two layers: a new value goes into the hidden one, which becomes the visible one. Both words
 * share one cell while they fade; once the outgoing one has faded out it is emptied, so that the
 * box keeps the width of the shown word only.
 */
export function CrossfadeText({
  value,
  children,
  truncate = false,
}: {
  value: string | number;
  children?: ReactNode;
  /** Cut the words that do not fit the line with an ellipsis; the whole value is the title. */
  truncate?: boolean;
}) {
  const content = children ?? value;
  const [layers, setLayers] = useState<{
    key: string | number;
    nodes: [ReactNode, ReactNode];
    active: 0 | 1;
  }>({
    key: value,
    nodes: [content, null],
    active: 0,
  });
  if (layers.key !== value) {
    const active = layers.active === 0 ? 1 : 0;
    const nodes: [ReactNode, ReactNode] = [...layers.nodes];
    nodes[active] = content;
    setLayers({ key: value, nodes, active });
  }
  const outgoing = layers.active === 0 ? 1 : 0;
  const faded = layers.nodes[outgoing] === null;
  const root = useRef<HTMLSpanElement>(null);

  const dropOutgoing = useCallback(
    (key: string | number) =>
      setLayers((current) => {
        const hidden = current.active === 0 ? 1 : 0;
        if (current.key !== key || current.nodes[hidden] === null) return current;
        const nodes: [ReactNode, ReactNode] = [...current.nodes];
        nodes[hidden] = null;
        return { ...current, nodes };
      }),
    [],
  );

  useEffect(() => {
    if (faded) return;
    const key = layers.key;
    // Without transitions the switch is instant: nothing is left to fade.
    if (keyboardMode() || prefersReducedMotion()) {
      dropOutgoing(key);
      return;
    }
    const element = root.current;
    const length = parseCssDuration(
      (element && getComputedStyle(element).getPropertyValue("--motion-crossfade")) || ".26s",
    );
    const timer = window.setTimeout(() => dropOutgoing(key), length + FADE_GRACE_MS);
    return () => window.clearTimeout(timer);
  }, [layers.key, faded, dropOutgoing]);

  return (
    <span
      className="content-crossfade"
      data-truncate={truncate ? "" : undefined}
      title={truncate ? String(value) : undefined}
      ref={root}
    >
      <span className="sr-only">{content}</span>
      {layers.nodes.map((node, index) => (
        <span
          key={index}
          aria-hidden="true"
          data-visible={index === layers.active ? "true" : "false"}
          onTransitionEnd={(event) => {
            if (
              index === outgoing &&
              event.target === event.currentTarget &&
              event.propertyName === "opacity"
            )
              dropOutgoing(layers.key);
          }}
        >
          {index === layers.active ? content : node}
        </span>
      ))}
    </span>
  );
}

/**
 * A placeholder over the content while `loading`. The content shown when loading last ended stays
 * under the placeholder, so the new content fades in only once loading ends.
 */
export function LoadingCrossfade({
  loading,
  placeholder,
  className,
  children,
}: {
  loading: boolean;
  placeholder?: ReactNode;
  className?: string;
  children: ReactNode;
}) {
  const [held, setHeld] = useState<ReactNode>(loading ? null : children);
  if (!loading && held !== children) setHeld(children);
  return (
    <div
      className={`loading-crossfade loading-crossfade-layers ${className ?? ""}`}
      aria-busy={loading}
    >
      <div
        className="loading-crossfade-placeholder"
        data-visible={String(loading)}
        aria-hidden="true"
        inert
      >
        {placeholder}
      </div>
      <div
        className="loading-crossfade-content"
        data-visible={String(!loading)}
        aria-hidden={loading || undefined}
        inert={loading}
      >
        {loading ? held : children}
      </div>
    </div>
  );
}

/** How far the preparation of a launch has come: a bar, indeterminate without a known total,
 * and its caption. */
export function LaunchProgressBar({ progress }: { progress?: LaunchProgress | null }) {
  const total = progress?.total ?? 0;
  return (
    <div className="download-progress">
      <progress
        aria-label={progress?.label ?? "Preparing Minecraft"}
        {...(progress && total ? { max: total, value: Math.min(progress.completed, total) } : {})}
      />
      {progress ? <p className="hint">{launchCaption(progress)}</p> : null}
    </div>
  );
}

export interface Meter {
  value: number;
  max: number;
  label: string;
}

export function ProgressBar({ meter, paused = false }: { meter?: Meter; paused?: boolean }) {
  const fraction = meter
    ? Math.min(1, Math.max(0, meter.max > 0 ? meter.value / meter.max : 0))
    : 0;
  return (
    <span
      className="pack-progress-bar"
      role="progressbar"
      aria-label="Installation progress"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={meter ? Math.round(fraction * 100) : undefined}
      aria-valuetext={meter?.label}
      data-unknown={!meter && !paused ? "" : undefined}
    >
      <span style={{ transform: `scaleX(${fraction})` }} />
    </span>
  );
}

export function InlineSearch({
  label,
  value,
  onValueChange,
  onOpen,
  open: controlledOpen,
  onOpenChange,
  returnFocus,
  children,
}: {
  label: string;
  value: string;
  onValueChange: (value: string) => void;
  onOpen?: () => void;
  /** Held open by the owner; it then decides on every open, close and fold. */
  open?: boolean;
  onOpenChange?: (open: boolean, reason: "toggle" | "blur") => void;
  /** Where the focus goes when the search closes; the search button by default. */
  returnFocus?: () => void;
  children: ReactNode;
}) {
  const [ownOpened, setOwnOpened] = useState(false);
  const [instant, setInstant] = useState(false);
  const opened = controlledOpen ?? ownOpened;
  const setOpened = (next: boolean, reason: "toggle" | "blur" = "toggle") =>
    onOpenChange ? onOpenChange(next, reason) : setOwnOpened(next);
  const open = opened || (controlledOpen === undefined && value !== "");
  const input = useRef<HTMLInputElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const id = useId();
  useEffect(() => {
    if (open) input.current?.focus({ preventScroll: true });
  }, [open]);
  const close = () => {
    setOpened(false);
    onValueChange("");
    if (returnFocus) returnFocus();
    else toggle.current?.focus();
  };
  return (
    <div
      className="inline-search"
      data-open={open ? "" : undefined}
      data-instant={instant ? "" : undefined}
      onBlur={(event) => {
        if (
          open &&
          value === "" &&
          !event.currentTarget.contains(event.relatedTarget as Node | null)
        )
          setOpened(false, "blur");
      }}
    >
      {children}
      <label
        className="inline-search-field"
        htmlFor={id}
        aria-hidden={!open}
        onMouseDown={keepFocusInField(() => input.current)}
      >
        <Tooltip content={label} disabled={!open}>
          <span className="search-glyph">
            <AssetIcon icon="settings/imgSearch.svg" size={16} />
          </span>
        </Tooltip>
        <input
          ref={input}
          id={id}
          className="inline-search-input"
          aria-label={label}
          placeholder={`${label}...`}
          disabled={!open}
          autoComplete="off"
          spellCheck={false}
          value={value}
          onChange={(event) => onValueChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Escape") return;
            event.stopPropagation();
            setInstant(true);
            close();
          }}
        />
      </label>
      <Tooltip content={open ? "Close search" : label}>
        <IconButton
          ref={toggle}
          className="inline-search-button"
          aria-label={open ? "Close search" : label}
          aria-expanded={open}
          aria-controls={id}
          onClick={(event) => {
            setInstant(event.detail === 0);
            if (open) close();
            else {
              onOpen?.();
              setOpened(true);
            }
          }}
        >
          <DesignAsset name="imgSearch.svg" className="inline-search-magnifier" />
          <LineGlyph d="M6 6l8 8M14 6l-8 8" size={20} className="inline-search-close" />
        </IconButton>
      </Tooltip>
    </div>
  );
}

export function CollapsibleSection({
  title,
  children,
  search,
  action,
  group = false,
  reveal = false,
  open: controlledOpen,
  onOpenChange,
  className,
}: {
  title: string;
  children: ReactNode;
  search?: { value: string; onValueChange: (value: string) => void };
  action?: ReactNode;
  group?: boolean;
  reveal?: boolean;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  className?: string;
}) {
  const [ownOpen, setOwnOpen] = useState(true);
  const open = controlledOpen ?? ownOpen;
  const setOpen = (next: boolean) => (onOpenChange ? onOpenChange(next) : setOwnOpen(next));
  useEffect(() => {
    if (reveal && !open) setOpen(true);
    // Only a change of `reveal` opens the section.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [reveal]);
  const toggle = (
    <Collapsible.Trigger
      className={group ? "section-toggle group-toggle" : "section-toggle inline-search-title"}
    >
      <DesignAsset
        name={group ? "imgKeyboardArrowDown2.svg" : "imgKeyboardArrowDown1.svg"}
        className="section-arrow"
      />
      {group ? <TruncatedText text={title} className="group-title" /> : title}
      {group ? <span className="group-rule" aria-hidden="true" /> : null}
    </Collapsible.Trigger>
  );
  return (
    <Collapsible.Root
      render={<section />}
      className={`${group ? "overview-group" : "overview-section"} ${className ?? ""}`}
      open={open}
      onOpenChange={setOpen}
    >
      <div className="overview-section-heading">
        {search ? (
          <InlineSearch
            label={`Search ${title.toLowerCase()}`}
            value={search.value}
            onValueChange={search.onValueChange}
            onOpen={() => setOpen(true)}
          >
            {toggle}
          </InlineSearch>
        ) : (
          toggle
        )}
        {action}
      </div>
      <Collapsible.Panel className="overview-section-panel" keepMounted inert={!open}>
        {children}
      </Collapsible.Panel>
    </Collapsible.Root>
  );
}
