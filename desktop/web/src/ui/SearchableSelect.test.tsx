import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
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
