// When key presses put the document into keyboard mode.

const NAVIGATION_KEYS = new Set([
  "ArrowUp",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "Home",
  "End",
  "PageUp",
  "PageDown",
]);
const NON_TEXT_INPUTS = new Set(["checkbox", "radio", "range", "button", "submit", "reset"]);

export interface KeyFacts {
  key: string;
  composing: boolean;
  alt: boolean;
  ctrl: boolean;
  meta: boolean;
  target: Element | null;
}

function isTextEntry(target: Element | null): boolean {
  if (!target || target.getAttribute("role") === "combobox") return false;
  if (
    (target as HTMLElement).isContentEditable ||
    target.getAttribute("contenteditable") === "true"
  )
    return true;
  if (target.tagName === "TEXTAREA") return true;
  return target.tagName === "INPUT" && !NON_TEXT_INPUTS.has((target as HTMLInputElement).type);
}

/** "set", "clear", or undefined to leave the marker as it is. Escape on a control whose list is
 * open closes the list and leaves focus on the control, to be seen there. */
export function keyboardMarkerChange(facts: KeyFacts): "set" | "clear" | undefined {
  if (facts.key === "Escape")
    return facts.target?.getAttribute("aria-expanded") === "true" ? "set" : "clear";
  if (facts.composing || facts.alt || facts.ctrl || facts.meta) return undefined;
  if (facts.key === "Tab") return "set";
  if (NAVIGATION_KEYS.has(facts.key) && !isTextEntry(facts.target)) return "set";
  return undefined;
}
