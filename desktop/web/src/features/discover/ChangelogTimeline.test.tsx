import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { CatalogueHit } from "../../lib/catalogue";
import { fakeNativeSide } from "../../testing/nativeSide";
import { ChangelogTimeline } from "./ChangelogTimeline";
import { LINK_FAILURE } from "./DescriptionView";

const member = { provider: "modrinth", project_id: "linked-notes" } as CatalogueHit;

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

describe("changelog timeline", () => {
  it("shows a link that could not be opened under its own release only", async () => {
    fakeNativeSide((name, args) => {
      if (name === "modrinth_versions")
        return Promise.resolve(["2.0", "1.0"].map((id) => ({ id, name: `Release ${id}` })));
      if (name === "project_version_changelog")
        return Promise.resolve(`See [the notes of ${String(args.version)}](https://example.org/).`);
      if (name === "shell.open_url") return Promise.reject("No browser to open it in");
      return Promise.reject(`unexpected ${name}`);
    });
    render(<ChangelogTimeline member={member} />);
    await screen.findByRole("link", { name: "the notes of 1.0" });
    fireEvent.click(await screen.findByRole("link", { name: "the notes of 2.0" }));
    const [newest, older] = screen.getAllByRole("article");
    expect(await within(newest!).findByRole("alert")).toHaveTextContent(LINK_FAILURE);
    expect(within(older!).queryByRole("alert")).toBeNull();
  });
});
