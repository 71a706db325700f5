import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { MemoryAdvice } from "../../bridge/records";
import { fakeNativeSide } from "../../testing/nativeSide";
import { MemoryBand } from "./MemoryBand";

/** A 16 GiB computer, vanilla Minecraft. */
const ADVICE: MemoryAdvice = {
  total: 16384,
  ceiling: 16384,
  minimum: 512,
  maximum: 2048,
  requested: 2048,
  comfortableLimit: 13056,
  packRecommendation: false,
};

/** A band that keeps what it reports, as the settings editors do; every report is recorded. */
function Editor(props: {
  start: [number, number];
  mode?: "auto" | "custom";
  recommendation?: number;
}) {
  const [range, setRange] = useState(props.start);
  const [mode, setMode] = useState(props.mode ?? "custom");
  return (
    <MemoryBand
      minimum={range[0]}
      maximum={range[1]}
      mode={mode}
      recommendation={props.recommendation}
      onModeChange={setMode}
      onChange={(next) => {
        reports.push(next);
        setRange(next);
      }}
    />
  );
}

let reports: [number, number][] = [];

/** What the auto value of each band reads, once none is waiting any more. */
const autoValues = () =>
  waitFor(() => {
    const values = [...document.querySelectorAll(".memory-auto-value .sr-only")].map(
      (value) => value.textContent,
    );
    expect(values).not.toContain("…");
    return values;
  });

function answering(advice: () => Promise<MemoryAdvice>) {
  const invoke = vi.fn((name: string) =>
    name === "memory_advice" ? advice() : Promise.reject(`unexpected ${name}`),
  );
  fakeNativeSide(invoke);
  return invoke;
}

afterEach(() => {
  cleanup();
  reports = [];
  delete window.__ORVANE__;
});

describe("memory band", () => {
  it("keeps the field being typed in while each value is reported in whole MiB", async () => {
    // A recommendation of its own gives the test its own advice.
    answering(() => Promise.resolve({ ...ADVICE, requested: 1000, packRecommendation: true }));
    render(<Editor start={[512, 4096]} recommendation={1000} />);
    const minimum = screen.getByRole("textbox", { name: "Minimum memory (GiB)" });
    const user = userEvent.setup();
    await user.clear(minimum);
    await user.type(minimum, "1.3");
    expect(minimum).toHaveFocus();
    expect(minimum).toHaveValue("1.3");
    expect(reports.at(-1)).toEqual([1331, 4096]);
    // The maximum's field starts at the new minimum.
    const maximum = screen.getByRole("textbox", { name: "Maximum memory (GiB)" });
    await user.clear(maximum);
    await user.type(maximum, "1");
    expect(reports.at(-1)).toEqual([1331, 1331]);
    await user.type(maximum, "2");
    expect(maximum).toHaveValue("12");
    expect(reports.at(-1)).toEqual([1331, 12288]);
  });

  it("explains the chosen range above the slider while the pointer is over it", async () => {
    answering(() => Promise.resolve(ADVICE));
    render(<Editor start={[512, 14336]} />);
    expect(await screen.findByText("16 GiB installed")).toBeInTheDocument();
    const slider = document.querySelector(".memory-slider")!;
    fireEvent.pointerEnter(slider);
    const feedback = await screen.findByRole("tooltip");
    expect(feedback).toHaveTextContent("Memory allocation 0.5–14 GiB");
    expect(feedback).toHaveTextContent("Leaves less than 3.25 GiB for the system and other apps.");
    expect(feedback).toHaveAttribute("data-warning");
    expect(screen.getByRole("slider", { name: "Minimum memory" })).toHaveAttribute(
      "aria-valuetext",
      "0.5 GiB minimum",
    );
    expect(screen.getByRole("slider", { name: "Maximum memory" })).toHaveAccessibleDescription(
      /Leaves less than 3\.25 GiB/,
    );
    fireEvent.keyDown(slider, { key: "Escape" });
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(screen.queryByRole("tooltip")).not.toBeInTheDocument();
  });

  it("lets a dragged thumb meet the other without pushing it", async () => {
    answering(() => Promise.resolve({ ...ADVICE, requested: 3500 }));
    render(<Editor start={[512, 4096]} recommendation={3500} />);
    expect(await screen.findByText("16 GiB installed")).toBeInTheDocument();
    // A 1000 px track from 256 MiB to 16 GiB, with each thumb where its value stands.
    const control = document.querySelector<HTMLElement>(".memory-slider-control")!;
    const at = (mib: number) => ((mib - 256) / (16384 - 256)) * 1000;
    const box = (left: number, width: number) =>
      ({
        left,
        right: left + width,
        width,
        top: 0,
        bottom: 10,
        height: 10,
        x: left,
        y: 0,
      }) as DOMRect;
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (
      this: Element,
    ) {
      if (this === control) return box(0, 1000);
      if (this.classList.contains("memory-slider-thumb")) {
        const mib = Number(this.querySelector("input")?.value ?? 0);
        return box(at(mib) - 5, 10);
      }
      return box(0, 0);
    });
    control.hasPointerCapture = () => false;
    control.releasePointerCapture = () => undefined;
    fireEvent.pointerDown(control, { button: 0, buttons: 1, clientX: at(512), pointerId: 0 });
    fireEvent.pointerMove(document, { buttons: 1, clientX: at(2048) });
    fireEvent.pointerMove(document, { buttons: 1, clientX: at(8192) });
    fireEvent.pointerUp(document, { clientX: at(8192) });
    expect(reports.length).toBeGreaterThan(0);
    for (const [minimum, maximum] of reports) {
      expect(maximum).toBe(4096);
      expect(minimum).toBeLessThanOrEqual(4096);
    }
    expect(reports.at(-1)).toEqual([4096, 4096]);
  });

  it("offers the suggestion, and takes it on the first switch to Custom", async () => {
    answering(() => Promise.resolve({ ...ADVICE, requested: 3000 }));
    render(<Editor start={[1024, 8192]} mode="auto" recommendation={3000} />);
    expect(await autoValues()).toEqual(["2 GiB maximum"]);
    const user = userEvent.setup();
    await user.click(screen.getByRole("combobox", { name: "Memory allocation" }));
    await user.click(await screen.findByRole("option", { name: "Custom" }));
    expect(reports).toEqual([[512, 2048]]);
  });

  it("asks once per recommendation, and works on without advice when the ask fails", async () => {
    const invoke = answering(() => Promise.reject("Memory could not be read"));
    render(
      <>
        <Editor start={[512, 2048]} mode="auto" recommendation={5000} />
        <Editor start={[512, 2048]} mode="auto" recommendation={5000} />
      </>,
    );
    expect(await autoValues()).toEqual(["Unavailable", "Unavailable"]);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(
      screen.getAllByText("Couldn’t detect system memory. Choose Custom to set an allocation."),
    ).toHaveLength(2);
  });
});
