import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { Select } from "./choices";

const OPTIONS = [
  { value: "", label: "Live Log" },
  { value: "latest.log", label: "latest.log" },
  { value: "2026-03-01-1.log.gz", label: "2026-03-01-1.log.gz" },
];

function Harness({ onChange }: { onChange: (value: string) => void }) {
  const [value, setValue] = useState("");
  return (
    <Select
      label="Log source"
      searchable
      value={value}
      options={OPTIONS}
      onValueChange={(next) => {
        setValue(next);
        onChange(next);
      }}
    />
  );
}

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 30)));

describe("the searchable select", () => {
  it("is a combobox that filters as typed and chooses by keyboard", async () => {
    const chosen = vi.fn();
    render(<Harness onChange={chosen} />);
    const trigger = screen.getByRole("combobox", { name: "Log source" });
    expect(trigger).toHaveTextContent("Live Log");
    fireEvent.click(trigger);
    const search = await screen.findByRole("combobox", { name: "Search log source" });
    await waitFor(() => expect(search).toHaveFocus());

    const user = userEvent.setup();
    await user.type(search, "zzz");
    expect(await screen.findByText("No matches.")).toBeInTheDocument();
    await user.clear(search);
    await user.type(search, "gz");
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual([
      "2026-03-01-1.log.gz",
    ]);
    await user.keyboard("{Enter}");
    await settle();
    expect(chosen).toHaveBeenCalledWith("2026-03-01-1.log.gz");
    expect(trigger).toHaveTextContent("2026-03-01-1.log.gz");

    // Reopening starts with an empty search over every option.
    fireEvent.click(trigger);
    const again = await screen.findByRole("combobox", { name: "Search log source" });
    expect(again).toHaveValue("");
    expect(screen.getAllByRole("option")).toHaveLength(3);
  });
});

describe("the searchable select's notes and shown value", () => {
  const NOTED = [
    { value: "a", label: "Alpha", info: "Already in Alpha." },
    { value: "b", label: "Beta", warning: "Beta cannot take it." },
    { value: "c", label: "Gamma" },
  ];

  it("marks installed and warned options with focusable images that tell their note", async () => {
    render(<Select label="Target" searchable value="c" options={NOTED} onValueChange={() => {}} />);
    fireEvent.click(screen.getByRole("combobox", { name: "Target" }));
    const rows = await screen.findAllByRole("option");
    const [alpha, beta, gamma] = rows.map((row) => within(row));

    const installed = alpha!.getByRole("img", { name: "Already in Alpha." });
    expect(installed).toHaveClass("select-option-installed");
    expect(installed).toHaveTextContent("✓");
    expect(installed).toHaveAttribute("tabindex", "0");
    expect(alpha!.queryByRole("img", { name: "Beta cannot take it." })).toBeNull();

    const warning = beta!.getByRole("img", { name: "Beta cannot take it." });
    expect(warning).toHaveClass("select-option-warning");
    expect(warning).toHaveAttribute("tabindex", "0");
    expect(beta!.queryByRole("img", { name: "Already in Alpha." })).toBeNull();
    expect(gamma!.queryAllByRole("img")).toHaveLength(0);

    // The note is the mark's tooltip for whoever reaches it by keyboard.
    document.documentElement.setAttribute("data-keyboard-navigation", "true");
    try {
      act(() => warning.focus());
      await waitFor(() =>
        expect(document.querySelector(".tooltip-content")).toHaveTextContent(
          "Beta cannot take it.",
        ),
      );
    } finally {
      document.documentElement.removeAttribute("data-keyboard-navigation");
    }
  });

  it("fades the shown value between labels only when asked to", () => {
    const view = (value: string, transitionValue: boolean) => (
      <Select
        label="Target"
        searchable
        transitionValue={transitionValue}
        placeholder="Checking…"
        value={value}
        options={NOTED}
        onValueChange={() => {}}
      />
    );
    const { rerender } = render(view("", true));
    const shown = () => document.querySelector(".searchable-select-value")!;
    const layer = (visible: string) =>
      shown().querySelector(`.content-crossfade > [data-visible="${visible}"]`);
    expect(layer("true")).toHaveTextContent("Checking…");

    rerender(view("a", true));
    expect(layer("true")).toHaveTextContent("Alpha");
    expect(layer("false")).toHaveTextContent("Checking…");
    expect(shown().querySelector(".sr-only")).toHaveTextContent("Alpha");
    rerender(view("b", true));
    expect(layer("true")).toHaveTextContent("Beta");
    expect(layer("false")).toHaveTextContent("Alpha");
    expect(screen.getByRole("combobox", { name: "Target" })).toHaveAccessibleName("Target");

    rerender(view("a", false));
    expect(shown().querySelector(".content-crossfade")).toBeNull();
    expect(shown()).toHaveTextContent("Alpha");
  });
});
