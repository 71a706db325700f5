import { describe, expect, it } from "vitest";
import { keyboardMarkerChange, type KeyFacts } from "./keyboard";

function element(html: string): Element {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return holder.firstElementChild!;
}

const press = (key: string, target: Element | null = null, held: Partial<KeyFacts> = {}) =>
  keyboardMarkerChange({
    key,
    composing: false,
    alt: false,
    ctrl: false,
    meta: false,
    target,
    ...held,
  });

describe("keyboard-navigation marker", () => {
  it.each([
    ["Tab on a button", press("Tab", element("<button>Go</button>")), "set"],
    ["an arrow on a button", press("ArrowDown", element("<button>Go</button>")), "set"],
    ["PageDown on a page", press("PageDown"), "set"],
    ["an arrow in a text field", press("ArrowLeft", element("<input type='text'>")), undefined],
    ["an arrow in a search field", press("Home", element("<input type='search'>")), undefined],
    ["an arrow in a text area", press("ArrowUp", element("<textarea></textarea>")), undefined],
    [
      "an arrow in an editable element",
      press("End", element("<div contenteditable='true'></div>")),
      undefined,
    ],
    ["an arrow on a checkbox", press("ArrowUp", element("<input type='checkbox'>")), "set"],
    ["an arrow on a range", press("ArrowRight", element("<input type='range'>")), "set"],
    [
      "an arrow in a combobox field",
      press("ArrowDown", element("<input type='text' role='combobox'>")),
      "set",
    ],
    ["Control+Tab", press("Tab", null, { ctrl: true }), undefined],
    ["Alt+ArrowDown", press("ArrowDown", null, { alt: true }), undefined],
    ["Tab while composing", press("Tab", null, { composing: true }), undefined],
    ["a letter", press("a"), undefined],
    ["Escape", press("Escape"), "clear"],
    ["Escape with modifiers", press("Escape", null, { ctrl: true, meta: true }), "clear"],
    [
      "Escape on a select whose list is open",
      press("Escape", element("<button aria-expanded='true'>Version</button>")),
      "set",
    ],
    [
      "Escape on a closed select",
      press("Escape", element("<button aria-expanded='false'>Version</button>")),
      "clear",
    ],
  ])("%s gives %j", (_case, change, expected) => {
    expect(change).toBe(expected);
  });
});
