// Toasts, tooltips, the collapsible disclosure and the delayed busy flag.
import { Collapsible } from "@base-ui/react/collapsible";
import { Tooltip as BaseTooltip } from "@base-ui/react/tooltip";
import { useEffect, useState, type ReactElement, type ReactNode } from "react";
import { toast, Toaster, type ExternalToast } from "sonner";
import { parseCssDuration } from "../lib/format";
import { ActionIcon, type ActionIconName, LineGlyph } from "./icons";
import { TruncatedText } from "./text";

export type ToastType = "normal" | "success" | "error";

export interface ToastOptions {
  type?: ToastType;
  description?: string;
  action?: { label: string; onClick: () => void };
  duration?: number;
  onExpire?: () => void;
}

interface Raised {
  id: string | number;
  testId: string;
  title: string;
  type: ToastType;
  description: string | undefined;
  action: boolean;
}

const raised = new Map<string | number, Raised>();
let toastCount = 0;

export const keyboardMode = () => document.documentElement.dataset.keyboardNavigation === "true";
export const prefersReducedMotion = () =>
  typeof window.matchMedia === "function" &&
  window.matchMedia("(prefers-reduced-motion: reduce)").matches;

function pulse(element: HTMLElement): void {
  const style = getComputedStyle(element);
  const current = style.scale === "none" || style.scale === "" ? "1" : style.scale;
  for (const animation of element.getAnimations?.() ?? [])
    if (animation.id === "project-orvane-toast-repeat") animation.cancel();
  if (prefersReducedMotion() || keyboardMode() || typeof element.animate !== "function") return;
  const root = getComputedStyle(document.documentElement);
  const animation = element.animate(
    [
      { offset: 0, scale: current, easing: root.getPropertyValue("--motion-ease-blend") || "ease" },
      {
        offset: 0.3,
        scale: "1.025",
        easing: root.getPropertyValue("--motion-ease-settle") || "ease",
      },
      { offset: 1, scale: "1" },
    ],
    { duration: parseCssDuration(root.getPropertyValue("--motion-pulse") || ".48s") },
  );
  animation.id = "project-orvane-toast-repeat";
}

/** Raises a toast; a repeat of one still shown updates it in place and makes it pulse. */
export function showToast(title: string, options: ToastOptions = {}): void {
  const type = options.type ?? "normal";
  const live = new Set(toast.getToasts().map((held) => held.id));
  for (const id of raised.keys()) if (!live.has(id)) raised.delete(id);
  const same = options.action
    ? undefined
    : [...raised.values()].find(
        (held) =>
          !held.action &&
          held.title === title &&
          held.type === type &&
          held.description === options.description &&
          document.querySelector(`[data-testid="${held.testId}"]`)?.getAttribute("data-removed") !==
            "true",
      );
  if (same) {
    const element = document.querySelector<HTMLElement>(`[data-testid="${same.testId}"]`);
    if (element?.dataset.visible === "true") pulse(element);
  }
  const testId = same?.testId ?? `launcher-toast-${++toastCount}`;
  const settings: ExternalToast = {
    testId,
    ...(same ? { id: same.id } : {}),
    ...(options.description !== undefined ? { description: options.description } : {}),
    ...(options.action ? { action: options.action } : {}),
    ...(options.duration !== undefined ? { duration: options.duration } : {}),
    ...(options.onExpire ? { onAutoClose: options.onExpire, onDismiss: options.onExpire } : {}),
  };
  const shown = <TruncatedText text={title} wrap />;
  const id = type === "normal" ? toast(shown, settings) : toast[type](shown, settings);
  raised.set(id, {
    id,
    testId,
    title,
    type,
    description: options.description,
    action: !!options.action,
  });
}

export const errorToast = (title: string, description: string) =>
  showToast(title, { type: "error", ...(description ? { description } : {}) });

const CloseIcon = <LineGlyph d="M3.5 3.5l7 7M10.5 3.5l-7 7" size={14} />;
const ErrorIcon = (
  <svg width="20" height="20" viewBox="0 0 20 20">
    <circle cx="10" cy="10" r="9" fill="currentColor" />
    <path
      d="M7 7l6 6M13 7l-6 6"
      stroke="var(--surface-control)"
      strokeWidth="1.8"
      strokeLinecap="round"
    />
  </svg>
);

export function ToastHost() {
  return (
    <Toaster
      theme="dark"
      position="bottom-right"
      closeButton
      duration={8000}
      icons={{ close: CloseIcon, error: ErrorIcon }}
      toastOptions={{
        className: "launcher-toast",
        style: {
          background: "var(--surface-control)",
          color: "#e8edf2",
          border: "1px solid var(--line-strong)",
          borderRadius: "12px",
          fontFamily: "var(--font-ui)",
        },
      }}
    />
  );
}

export function TooltipProvider({ children }: { children: ReactNode }) {
  return (
    <BaseTooltip.Provider delay={450} closeDelay={80}>
      {children}
    </BaseTooltip.Provider>
  );
}

/** A tooltip on its one trigger element; focus by pointer shows none, focus by keyboard does. */
export function Tooltip({
  content,
  side = "bottom",
  disabled = false,
  children,
}: {
  content: ReactNode;
  side?: "top" | "bottom" | "left" | "right";
  disabled?: boolean;
  children: ReactElement;
}) {
  return (
    <BaseTooltip.Root
      disabled={disabled}
      onOpenChange={(open, details) => {
        if (open && details.reason === "trigger-focus" && !keyboardMode()) details.cancel();
      }}
    >
      <BaseTooltip.Trigger render={children} />
      <BaseTooltip.Portal>
        <BaseTooltip.Positioner
          className="tooltip-positioner"
          side={side}
          sideOffset={8}
          collisionPadding={10}
        >
          <BaseTooltip.Popup className="tooltip-content">{content}</BaseTooltip.Popup>
        </BaseTooltip.Positioner>
      </BaseTooltip.Portal>
    </BaseTooltip.Root>
  );
}

export function Disclosure({
  title,
  icon,
  className,
  keepMounted = true,
  children,
}: {
  title: ReactNode;
  icon?: ActionIconName;
  className?: string;
  keepMounted?: boolean;
  children: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  return (
    <Collapsible.Root
      className={`disclosure ${className ?? ""}`}
      open={open}
      onOpenChange={setOpen}
    >
      <Collapsible.Trigger className="disclosure-trigger">
        {icon ? <ActionIcon name={icon} /> : null}
        <span>{title}</span>
        <LineGlyph d="M5.5 3.5 9 7l-3.5 3.5" size={14} className="disclosure-marker" />
      </Collapsible.Trigger>
      <Collapsible.Panel className="disclosure-panel" keepMounted={keepMounted} inert={!open}>
        <div className="disclosure-content">{children}</div>
      </Collapsible.Panel>
    </Collapsible.Root>
  );
}

export const BUSY_DELAY_MS = 200;

/** True only once `on` has held for 200 ms without interruption. */
export function useDelayedFlag(on: boolean): boolean {
  const [flag, setFlag] = useState(false);
  useEffect(() => {
    if (!on) {
      setFlag(false);
      return;
    }
    const timer = setTimeout(() => setFlag(true), BUSY_DELAY_MS);
    return () => clearTimeout(timer);
  }, [on]);
  return on && flag;
}
