// Presses that are the second half of a double click. The system counts the clicks that follow
// each other within its double-click time and distance, and a click carries that count as its
// `detail`: 1 for a single press, 2 and more for the later presses of a double or triple click,
// 0 for a click made by a key or by assistive technology.
//
// A double click on a control means one action. Where the first press changes what lies under
// the pointer (Stop turns into Play, Resume into Pause, a menu opens that the next press on its
// trigger closes, a dialog appears with its backdrop over the page), the later presses reach the
// new control, the trigger or the backdrop: they are refused there. A player who means the
// opposite presses again a moment later.

/** Whether an event is a later press of a double or triple click. */
export function isRepeatPress(event: Event | { detail: number } | undefined): boolean {
  return !!event && "detail" in event && typeof event.detail === "number" && event.detail > 1;
}

/** The click handler of a control whose press turns it into its opposite: it acts on a single
 * press and on the first press of a double click, never on the later ones. */
export function firstPress<E extends { detail: number }>(action: (event: E) => void) {
  return (event: E) => {
    if (!isRepeatPress(event)) action(event);
  };
}

/** A press handler that keeps the widget's own handling from the later presses of a double
 * click. */
export function refuseRepeatPress(event: { detail: number; preventBaseUIHandler: () => void }) {
  if (isRepeatPress(event)) event.preventBaseUIHandler();
}

/** Given to the trigger of a menu, popover or select, whose press opens it and whose next press
 * closes it: the later presses of a double click do not close what the first opened. Menus open
 * as the button goes down, the others on the click. */
export const popupTriggerPresses = { onMouseDown: refuseRepeatPress, onClick: refuseRepeatPress };

interface OpenChange {
  reason: string;
  event?: Event;
  cancel: () => void;
}

/** The open-change handler of a dialog root, which keeps the dialog open against a press on its
 * backdrop that is the later half of a double click: the first press opened the dialog under the
 * pointer. Every other change goes to `handler`. */
export function keepOpenOnRepeatPress<D extends OpenChange>(
  handler: (open: boolean, details: D) => void,
) {
  return (open: boolean, details: D) => {
    if (!open && details.reason === "outside-press" && isRepeatPress(details.event)) {
      details.cancel();
      return;
    }
    handler(open, details);
  };
}
