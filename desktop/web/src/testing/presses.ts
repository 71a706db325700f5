// Double and triple clicks as the window sends them. The test document has no layout, so the
// test says what the later presses land on once the first has taken effect.
import { act, cleanup, fireEvent } from "@testing-library/react";
import { installRepeatPressRule } from "../app/documentListeners";

const FOCUSABLE =
  'button:not(:disabled), a[href], input:not(:disabled), select, textarea, [tabindex], [contenteditable="true"]';

/** One press, the `count`th of its multi-click: pointer events, which carry no count, then the
 * mouse events and the click, which do. Unless its mousedown is refused, the press moves focus
 * to what it went down on, or off anything when that takes no focus, as the browser does. The
 * button goes up in a later task, as a hand's press does: what the interface defers to the
 * next task after the mousedown has run before the click. Resolves to whether the mousedown
 * went ahead, free to select text and move focus. */
export async function press(target: Element, count: number): Promise<boolean> {
  const pointer = { button: 0, pointerType: "mouse", isPrimary: true };
  const mouse = { button: 0, detail: count };
  fireEvent.pointerDown(target, pointer);
  const selects = fireEvent.mouseDown(target, { ...mouse, buttons: 1 });
  if (selects) {
    const focusable = target.closest<HTMLElement>(FOCUSABLE);
    if (focusable) focusable.focus();
    else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  }
  await act(() => new Promise((done) => setTimeout(done)));
  fireEvent.pointerUp(target, pointer);
  fireEvent.mouseUp(target, mouse);
  fireEvent.click(target, mouse);
  if (count === 2) fireEvent.dblClick(target, mouse);
  return selects;
}

/** Presses `first`, waits for `then` to find what lies under the pointer now, and presses that
 * as the later presses of the same multi-click, `count` presses in all. Resolves to whether each
 * press's mousedown went ahead. */
export async function multiClick(
  first: Element,
  count: number,
  then: () => Element | Promise<Element>,
): Promise<boolean[]> {
  const selecting = [await press(first, 1)];
  const target = await then();
  for (let n = 2; n <= count; n += 1) selecting.push(await press(target, n));
  return selecting;
}

/** Holds the rule for the later presses of a multi-click over each test of the enclosing block,
 * and takes the rendered window and its bridge away after each. */
export function withRepeatPressRule(): void {
  let removeRule: () => void = () => undefined;
  beforeEach(() => {
    removeRule = installRepeatPressRule();
  });
  afterEach(() => {
    removeRule();
    cleanup();
    delete window.__ORVANE__;
  });
}
