// The later presses of a double or triple click. The system counts the clicks that follow each
// other within its double-click time and distance, and the mouse events and the click of a press
// carry that count as their `detail`: 1 for a single press, 2 and more for the later presses, 0
// for a click made by a key or by assistive technology.
//
// A double click on a control means one action, and no part of the interface asks for one on a
// double click. Where the first press changes what lies under the pointer (Stop turns into Play,
// a menu opens that the next press on its trigger closes, a row goes and the next row's button
// slides under the pointer, a dialog or a new page comes up), the later presses would act on
// what the player never aimed at. They are refused; a player who means a second action presses
// again a moment later.

/** What acts on a click: buttons, links, menu items, options, switches, checkboxes, radios and
 * tabs. Text fields are not among them: a double click there selects a word. */
const ACTING = [
  "button",
  "a[href]",
  "summary",
  "input[type=checkbox]",
  "input[type=radio]",
  "input[type=button]",
  "input[type=submit]",
  "input[type=reset]",
  ...[
    "button",
    "link",
    "menuitem",
    "menuitemcheckbox",
    "menuitemradio",
    "option",
    "switch",
    "checkbox",
    "radio",
    "tab",
  ].map((role) => `[role=${role}]`),
].join(", ");

/** Given to a control whose every press is meant, such as the arrows that step through pictures
 * or pages: the later presses of a multi-click act there too. */
export const everyPress = { "data-every-press": "" } as const;

/** Whether `target` lies in a control given `everyPress`. */
export const inEveryPressControl = (target: Element) =>
  target.closest("[data-every-press]") !== null;

/** The control that a press on `target` acts on: the control itself, or the one that a label
 * around the target names, to which the label hands its click. */
export function actingControl(target: Element): Element | null {
  const control = target.closest(ACTING);
  if (control) return control;
  const label = target.closest("label");
  if (!label) return null;
  const named = label.control ?? (label.htmlFor ? document.getElementById(label.htmlFor) : null);
  return named?.matches(ACTING) ? named : null;
}

export interface Press {
  /** The press's place in its multi-click: 1 for the first, 0 for a key's or assistive click. */
  count: number;
  /** It lands on a control that acts on a click (`actingControl`). */
  acting: boolean;
  /** It lands in a control given `everyPress`. */
  everyPress: boolean;
  /** Since the first press of the multi-click, what that press landed on has left the document,
   * the page has changed, or this press lands on another layer (a dialog, menu or list that
   * came up, or the page under one that went). */
  viewChanged: boolean;
}

/** What becomes of a press: it goes through, it goes through without selecting text or moving
 * focus, or it is refused (no focus, no selection, no click). */
export type PressVerdict = "pass" | "select-nothing" | "refuse";

/** The one rule for the later presses of a multi-click. */
export function pressVerdict({ count, acting, everyPress, viewChanged }: Press): PressVerdict {
  if (count <= 1) return "pass";
  if (everyPress) return viewChanged ? "select-nothing" : "pass";
  return acting || viewChanged ? "refuse" : "pass";
}
