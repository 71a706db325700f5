// Document-wide behaviour installed once per root: the keyboard-navigation marker, the
// context-menu rule of the shell, dragging the window by its drag regions and the text that a
// double click selects.
import { useEffect } from "react";
import { windowStartDragging } from "../bridge/shell";
import { keyboardMarkerChange } from "../lib/keyboard";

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

/** A primary press on a drag region (not on a control inside it) drags the window. */
export function installWindowDragging(): void {
  document.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.closest("[data-drag-region]") || event.target.closest(INTERACTIVE)) return;
    windowStartDragging().catch(() => undefined);
  });
}

/** A dialog, menu or list drawn over the page; the page itself is the document. */
const LAYER = '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';

/** The later presses of a double click select no text on a popup that came up under the pointer
 * after the first press (the dialog that an Install opened): the browser would select the word
 * nearest to the pointer there. A double click that starts on the popup selects as usual.
 * Returns what removes the rule. */
export function installRepeatPressSelectionRule(): () => void {
  let pressedIn: Element | Document | null = null;
  const down = (event: MouseEvent) => {
    const target = event.target instanceof Element ? event.target : null;
    const layer = target?.closest(LAYER) ?? document;
    if (event.detail <= 1) pressedIn = layer;
    else if (layer !== pressedIn) event.preventDefault();
  };
  document.addEventListener("mousedown", down, true);
  return () => document.removeEventListener("mousedown", down, true);
}
