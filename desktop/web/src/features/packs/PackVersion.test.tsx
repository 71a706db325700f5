import { fireEvent, render, screen } from "@testing-library/react";
import type { PackLink } from "../../bridge/records";
import { PackVersion } from "./PackVersion";

describe("the pack version in an instance's heading", () => {
  it.each<[string, PackLink, string, string]>([
    [
      "a catalogue pack",
      { name: "Harbour", provider: "modrinth", project_id: "p1", version: "1.2.0" },
      "Change modpack version, currently 1.2.0",
      "Pack 1.2.0 ›",
    ],
    [
      "a pack without a version",
      { name: "Harbour", provider: "curseforge", project_id: "cf:7" },
      "Change modpack version, currently unknown",
      "Pack version ›",
    ],
    [
      "a pack from a local archive",
      { name: "Harbour", provider: null, version: "3" },
      "Change modpack version, currently 3",
      "Pack 3 ›",
    ],
  ])("opens the version dialog for %s", (_, pack, label, text) => {
    const opened = vi.fn();
    render(<PackVersion pack={pack} disabled={false} onChange={opened} />);
    const trigger = screen.getByRole("button", { name: label });
    expect(trigger.textContent).toBe(text);
    expect(trigger.getAttribute("aria-haspopup")).toBe("dialog");
    expect(trigger.querySelector('[aria-hidden="true"]')?.textContent).toBe("›");
    fireEvent.click(trigger);
    expect(opened).toHaveBeenCalledOnce();
  });

  it("is disabled while the instance is locked or edited", () => {
    const opened = vi.fn();
    const pack = { name: "Harbour", provider: "modrinth", project_id: "p1", version: "1" } as const;
    render(<PackVersion pack={pack} disabled onChange={opened} />);
    const trigger = screen.getByRole("button", { name: /^Change modpack version/ });
    expect(trigger).toHaveProperty("disabled", true);
  });

  it("is plain text for a catalogue pack without its project", () => {
    const { container } = render(
      <PackVersion
        pack={{ name: "Harbour", provider: "modrinth", version: "1.2.0" }}
        disabled={false}
        onChange={() => undefined}
      />,
    );
    expect(screen.queryByRole("button")).toBeNull();
    expect(container.textContent).toBe("Pack 1.2.0");
  });
});
