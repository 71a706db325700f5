// Document-wide behaviour installed once per root: the keyboard-navigation marker, the
// context-menu rule of the shell, dragging the window by its drag regions and the later presses
// of a double click.
import { useEffect } from "react";
import { windowStartDragging } from "../bridge/shell";
import { keyboardMarkerChange } from "../lib/keyboard";
import { actingControl, inEveryPressControl, pressVerdict } from "../ui/presses";

const MARKER = "data-keyboard-navigation";

/** Keyboard mode follows the keys of `keyboardMarkerChange`, and focus that moves because of a
 * key (a dialog that a key opened or closed, a list that Escape closed) sets it too: the player
 * who pressed the key sees where focus went. A pointer press or leaving the window ends both. */
export function useKeyboardNavigationMarker(): void {
  useEffect(() => {
    const root = document.documentElement;
    let byKey = false;
    const clear = () => root.removeAttribute(MARKER);
    const fromPointer = () => {
      byKey = false;
      clear();
    };
    const onFocus = () => {
      if (byKey) root.setAttribute(MARKER, "true");
    };
    const onKey = (event: KeyboardEvent) => {
      byKey = true;
      const change = keyboardMarkerChange({
        key: event.key,
        composing: event.isComposing,
        alt: event.altKey,
        ctrl: event.ctrlKey,
        meta: event.metaKey,
        target: event.target instanceof Element ? event.target : null,
      });
      if (change === "set") root.setAttribute(MARKER, "true");
      else if (change === "clear") clear();
    };
    clear();
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocus, true);
    document.addEventListener("pointerdown", fromPointer, true);
    window.addEventListener("blur", fromPointer);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocus, true);
      document.removeEventListener("pointerdown", fromPointer, true);
      window.removeEventListener("blur", fromPointer);
      clear();
    };
  }, []);
}

/** Inside the shell only text fields and editable elements keep the browser's menu. */
export function installShellContextMenu(): void {
  document.addEventListener("contextmenu", (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (target?.closest('input, textarea, [contenteditable="true"]')) return;
    event.preventDefault();
  });
}

const INTERACTIVE = "button, a, input, select, textarea, [role=button], [role=slider], [tabindex]";

/** The first primary press of a click on a drag region (not on a control inside it) drags the
 * window. The later presses of a double or triple click never do: the first may have changed
 * what lies under the pointer (the breadcrumb's parent went back to the results, leaving the
 * bar there), and the system's count of a press comes only with its mouse events. */
export function installWindowDragging(): void {
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.detail > 1 || !(event.target instanceof Element)) return;
    if (!event.target.closest("[data-drag-region]") || event.target.closest(INTERACTIVE)) return;
    windowStartDragging().catch(() => undefined);
  });
}

/** A layer drawn over the page: a portal holds a dialog with its backdrop, a menu, a list or a
 * popover. The page itself is the document. */
const LAYER =
  '[data-base-ui-portal], [role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';

const layerOf = (target: Element): Element | Document => target.closest(LAYER) ?? document;

/** Where the first press of the current multi-click landed, and what the view was then. */
interface FirstPress {
  target: Element;
  layer: Element | Document;
  page: string;
}

/** The later presses of a double or triple click, judged by `pressVerdict`, in the window's
 * capture phase: before any listener of the document (the interface's own, which React holds
 * at its root, and the widgets' outside-press listeners). A refused press reaches no handler:
 * its mousedown keeps focus and selection where the first press left them, and its click does
 * nothing, not even a label's hand-over to its control or a checkbox's toggle. Presses by
 * pointer events carry no count; nothing in the interface acts on a control as a pointer goes
 * down. Returns what removes the rule. */
export function installRepeatPressRule(): () => void {
  let first: FirstPress | null = null;
  let refusing = false;
  const verdict = (event: MouseEvent, target: Element) =>
    pressVerdict({
      count: event.detail,
      acting: actingControl(target) !== null,
      everyPress: inEveryPressControl(target),
      viewChanged:
        first !== null &&
        (!first.target.isConnected ||
          first.page !== window.location.href ||
          layerOf(target) !== first.layer),
    });
  // Each press starts afresh: a click whose mousedown never came (a widget prevented its
  // pointerdown's default) owes nothing to an earlier press.
  const start = () => {
    refusing = false;
  };
  const down = (event: MouseEvent) => {
    if (!(event.target instanceof Element)) return;
    if (event.detail <= 1) {
      first = { target: event.target, layer: layerOf(event.target), page: window.location.href };
      refusing = false;
      return;
    }
    const judged = verdict(event, event.target);
    refusing = judged === "refuse";
    if (judged !== "pass") event.preventDefault();
    if (refusing) event.stopImmediatePropagation();
  };
  // The rest of a press goes where its mousedown went; a click that no mousedown came before is
  // judged by itself.
  const rest = (event: MouseEvent) => {
    if (event.detail <= 1 || !(event.target instanceof Element)) return;
    if (!refusing && verdict(event, event.target) !== "refuse") return;
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  const others = ["mouseup", "click", "dblclick"] as const;
  window.addEventListener("pointerdown", start, true);
  window.addEventListener("mousedown", down, true);
  for (const type of others) window.addEventListener(type, rest, true);
  return () => {
    window.removeEventListener("pointerdown", start, true);
    window.removeEventListener("mousedown", down, true);
    for (const type of others) window.removeEventListener(type, rest, true);
  };
}
