import { actingControl, pressVerdict, type Press } from "./presses";

const press = (changes: Partial<Press>): Press => ({
  count: 2,
  acting: false,
  everyPress: false,
  viewChanged: false,
  ...changes,
});

describe("a press of a multi-click", () => {
  it.each<[string, Partial<Press>, ReturnType<typeof pressVerdict>]>([
    ["a first press on a control", { count: 1, acting: true }, "pass"],
    [
      "a key's click on a control, the view changed",
      { count: 0, acting: true, viewChanged: true },
      "pass",
    ],
    ["a later press on text", {}, "pass"],
    ["a third press on text", { count: 3 }, "pass"],
    ["a later press on a control", { acting: true }, "refuse"],
    ["a later press on text, the view changed", { viewChanged: true }, "refuse"],
    ["a later press on a stepper", { acting: true, everyPress: true }, "pass"],
    [
      "a later press on a stepper, the view changed",
      { acting: true, everyPress: true, viewChanged: true },
      "select-nothing",
    ],
  ])("%s: %s", (_, changes, verdict) => {
    expect(pressVerdict(press(changes))).toBe(verdict);
  });
});

describe("the control a press acts on", () => {
  beforeEach(() => {
    document.body.innerHTML = `
      <button id="button"><span id="in-button">Play</span></button>
      <label id="for-checkbox" for="checkbox">Show all</label><input id="checkbox" type="checkbox">
      <label id="around-switch"><span role="switch" id="switch"></span><input type="checkbox" id="hidden"> Restore</label>
      <label id="for-field" for="field">Name</label><input id="field">
      <label id="for-span" for="knob">Appear online</label><span role="switch" id="knob"></span>
      <div role="listbox"><div role="option" id="option"><span id="in-option">Newest</span></div></div>
      <p id="text">A description</p>`;
  });

  it.each([
    ["in-button", "button"],
    ["for-checkbox", "checkbox"],
    ["around-switch", "hidden"],
    ["for-span", "knob"],
    ["in-option", "option"],
    ["for-field", null],
    ["field", null],
    ["text", null],
  ])("of a press on #%s is %s", (target, control) => {
    expect(actingControl(document.getElementById(target)!)?.id ?? null).toBe(control);
  });
});
