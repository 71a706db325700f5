// A double click whose first press changes what lies under the pointer. The test document has no
// layout, so the test says what the second press lands on once the first has taken effect.
import { fireEvent } from "@testing-library/react";
import userEvent from "@testing-library/user-event";

/** Presses `first`, waits for `then` to find what lies under the pointer now, and presses that
 * as the second press of the same double click, as the system counts it. */
export async function doubleClick(
  first: Element,
  then: () => Element | Promise<Element>,
): Promise<void> {
  await userEvent.click(first);
  secondPress(await then());
}

function secondPress(target: Element) {
  const press = { button: 0, detail: 2 };
  fireEvent.pointerDown(target, { ...press, pointerType: "mouse" });
  fireEvent.mouseDown(target, press);
  fireEvent.pointerUp(target, { ...press, pointerType: "mouse" });
  fireEvent.mouseUp(target, press);
  fireEvent.click(target, press);
}
