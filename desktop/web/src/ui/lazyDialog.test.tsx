import { render, screen } from "@testing-library/react";
import { lazyDialog } from "./lazyDialog";

function Probe({ open }: { open: boolean }) {
  return <p>{open ? "shown" : "closed"}</p>;
}

describe("a dialog fetched when it first opens", () => {
  it("fetches nothing while closed, and stays mounted once it has opened", async () => {
    const load = vi.fn(() => Promise.resolve(Probe));
    const Dialog = lazyDialog(load);
    const { rerender } = render(<Dialog open={false} />);
    expect(load).not.toHaveBeenCalled();
    expect(screen.queryByText(/shown|closed/)).toBeNull();

    rerender(<Dialog open />);
    expect(await screen.findByText("shown")).toBeInTheDocument();
    // Closing keeps it, so that it can play its closing animation and keep what it holds.
    rerender(<Dialog open={false} />);
    expect(screen.getByText("closed")).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });
});
