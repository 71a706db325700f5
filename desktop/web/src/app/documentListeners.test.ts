import { fireEvent } from "@testing-library/react";
import { windowStartDragging } from "../bridge/shell";
import { press } from "../testing/presses";
import { installRepeatPressRule, installWindowDragging } from "./documentListeners";

vi.mock("../bridge/shell", () => ({ windowStartDragging: vi.fn(() => Promise.resolve(null)) }));

// What the rule lets through of the later presses of a multi-click on a control; the table of
// the interface's controls is in repeatPresses.test.tsx.

describe("the later presses of a multi-click", () => {
  let removeRule: () => void = () => undefined;
  let clicks: number[] = [];
  beforeEach(() => {
    removeRule = installRepeatPressRule();
    clicks = [];
    document.body.innerHTML = `<button id="stepper" data-every-press>›</button><button id="play">Play</button>`;
    for (const button of document.querySelectorAll("button"))
      button.addEventListener("click", (event) => clicks.push(event.detail));
  });
  afterEach(() => removeRule());

  it.each([
    ["reach a stepper's arrow, whose every press is meant", "stepper", [1, 2, 3]],
    ["do not reach another control", "play", [1]],
  ])("%s", async (_, id, reached) => {
    const button = document.getElementById(id)!;
    for (const count of [1, 2, 3]) await press(button, count);
    expect(clicks).toEqual(reached);
  });

  it("leave a key's click on the control that the multi-click pressed to act", async () => {
    const play = document.getElementById("play")!;
    for (const count of [1, 2]) await press(play, count);
    fireEvent.click(play, { detail: 0 });
    expect(clicks).toEqual([1, 0]);
  });

  it("judge a click whose mousedown never came by itself, not by the press refused before it", async () => {
    const play = document.getElementById("play")!;
    for (const count of [1, 2]) await press(play, count);
    // A widget that prevents its pointerdown's default gets no mousedown, only the click.
    const stepper = document.getElementById("stepper")!;
    fireEvent.pointerDown(stepper, { button: 0, pointerType: "mouse", isPrimary: true });
    fireEvent.pointerUp(stepper, { button: 0, pointerType: "mouse", isPrimary: true });
    fireEvent.mouseUp(stepper, { button: 0, detail: 3 });
    fireEvent.click(stepper, { button: 0, detail: 3 });
    expect(clicks).toEqual([1, 3]);
  });
});

describe("dragging the window by a drag region", () => {
  beforeAll(() => installWindowDragging());
  beforeEach(() => {
    vi.mocked(windowStartDragging).mockClear();
    document.body.innerHTML = `
      <header data-drag-region>
        <button id="parent">Discover</button><span id="bar">Project details</span>
      </header>`;
  });

  // The ids that the presses of one multi-click land on, in order.
  it.each<[string, string[], number]>([
    ["starts from a single press on the bar", ["bar"], 1],
    ["starts once from a double click on the bar", ["bar", "bar"], 1],
    ["starts once from a triple click on the bar", ["bar", "bar", "bar"], 1],
    ["never starts from a control in the bar", ["parent"], 0],
    [
      "never starts from the later press of a double click begun on a control",
      ["parent", "bar"],
      0,
    ],
  ])("%s", async (_, presses, moves) => {
    for (const [index, id] of presses.entries())
      await press(document.getElementById(id)!, index + 1);
    expect(windowStartDragging).toHaveBeenCalledTimes(moves);
  });
});
