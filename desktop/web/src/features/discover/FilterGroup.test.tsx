import { fireEvent, render, screen } from "@testing-library/react";
import { FilterGroup } from "./FilterGroup";

describe("a filter group", () => {
  it("starts open, and once folded keeps its content mounted but inert", () => {
    render(
      <FilterGroup title="Loader">
        <button type="button">Fabric</button>
      </FilterGroup>,
    );
    const toggle = screen.getByRole("button", { name: "Loader" });
    const group = toggle.closest(".filter-group")!;
    expect(toggle).toHaveAttribute("aria-expanded", "true");
    expect(group).not.toHaveAttribute("data-interacted");

    fireEvent.click(toggle);
    expect(toggle).toHaveAttribute("aria-expanded", "false");
    expect(group).toHaveAttribute("data-interacted");
    const panel = document.querySelector(".filter-group-panel")!;
    expect(panel).toHaveAttribute("inert");
    expect(panel.querySelector("button")).not.toBeNull();
  });
});
