import { fireEvent, render, screen, within } from "@testing-library/react";
import { normaliseDiscoverSearch, type MergedCategory } from "../../lib/catalogue";
import { sampleInstance } from "../../preview/builders";
import { applyInstanceScope } from "./discoverScope";
import { FilterSidebar } from "./FilterSidebar";

const category = (name: string, sources: MergedCategory["sources"]): MergedCategory => ({
  title: name.charAt(0).toUpperCase() + name.slice(1),
  name,
  project_type: "mod",
  header: "categories",
  icon: null,
  sources,
});

const catalogue = {
  key: "modrinth,curseforge:mod",
  categories: [
    category("adventure", { modrinth: "adventure", curseforge: "422" }),
    category("magic", { curseforge: "419" }),
  ],
  loading: false,
  error: "",
  retry: () => undefined,
};

describe("the Discover filters of an instance's page", () => {
  it("show the instance's version and loader, vanilla too, as fixed choices", () => {
    const instance = sampleInstance("i", "Survival", "1.21.1", "vanilla");
    const search = applyInstanceScope(normaliseDiscoverSearch({ type: "mod" }), instance);
    render(
      <FilterSidebar
        search={search}
        navigate={() => undefined}
        instance={instance}
        catalogue={catalogue}
        providerErrors={{}}
      />,
    );
    const loader = within(screen.getByRole("group", { name: "Mod loader" })).getByRole("button");
    expect(loader).toHaveTextContent("Vanilla");
    expect(loader).toBeDisabled();
    expect(loader).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "1.21.1" })).toBeDisabled();
  });

  it("count a CurseForge category id in the search as its merged category", () => {
    const navigate = vi.fn();
    const instance = sampleInstance("i", "Modded", "1.21.1", "fabric", "0.16.0");
    const search = applyInstanceScope(
      normaliseDiscoverSearch({ type: "mod", categories: ["422"] }),
      instance,
    );
    render(
      <FilterSidebar
        search={search}
        navigate={navigate}
        instance={instance}
        catalogue={catalogue}
        providerErrors={{}}
      />,
    );
    const adventure = screen.getByRole("button", { name: "Adventure" });
    expect(adventure).toHaveAttribute("aria-pressed", "true");
    expect(screen.queryByRole("button", { name: "422" })).not.toBeInTheDocument();
    fireEvent.click(adventure);
    expect(navigate).toHaveBeenCalledWith({ categories: [] });
  });
});
