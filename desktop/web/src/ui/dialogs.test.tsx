import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { TextField } from "./controls";
import { ConfirmDialog, DialogFrame } from "./dialogs";

/** A dialog whose view refuses to close while `busy`. */
function BusyDialog({ busy, onClosed }: { busy: boolean; onClosed: () => void }) {
  const [open, setOpen] = useState(true);
  return (
    <DialogFrame
      open={open}
      title="Working"
      onClose={() => {
        if (busy) return false;
        setOpen(false);
      }}
      onClosed={onClosed}
    >
      <p>Content</p>
    </DialogFrame>
  );
}

describe("the dialog frame", () => {
  it("stays open after Escape, a press outside and the close button while its handler refuses", async () => {
    const closed = vi.fn();
    const { rerender } = render(<BusyDialog busy onClosed={closed} />);
    const dialog = await screen.findByRole("dialog", { name: "Working" });
    fireEvent.keyDown(dialog, { key: "Escape" });
    const backdrop = document.querySelector(".dialog-backdrop")!;
    fireEvent.pointerDown(backdrop);
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    fireEvent.click(screen.getByRole("button", { name: "Close dialog" }));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(screen.getByRole("dialog", { name: "Working" })).toBeInTheDocument();
    expect(closed).not.toHaveBeenCalled();

    rerender(<BusyDialog busy={false} onClosed={closed} />);
    fireEvent.click(screen.getByRole("button", { name: "Close dialog" }));
    await vi.waitFor(() => expect(closed).toHaveBeenCalledOnce());
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it.each([
    [
      "a dialog",
      <DialogFrame key="inner" open title="Remove account?" onClose={() => {}}>
        <p>Remove it?</p>
      </DialogFrame>,
    ],
    [
      "a confirmation",
      <ConfirmDialog
        key="inner"
        open
        title="Discard unsaved changes?"
        description="Your edits will be lost."
        onCancel={() => {}}
        onConfirm={() => {}}
      />,
    ],
  ])("dims the dialog it opens from with a backdrop of its own: %s", async (_, inner) => {
    render(
      <DialogFrame open title="Settings" onClose={() => {}}>
        {inner}
      </DialogFrame>,
    );
    await screen.findByText(/Remove it\?|Your edits will be lost\./);
    expect(document.querySelectorAll(".dialog-backdrop")).toHaveLength(2);
  });

  it.each([
    [
      "a dialog",
      (title: string) => (
        <DialogFrame open title={title} onClose={() => {}}>
          <p>Content</p>
        </DialogFrame>
      ),
    ],
    [
      "a confirmation",
      (title: string) => (
        <ConfirmDialog open title={title} description="" onCancel={() => {}} onConfirm={() => {}} />
      ),
    ],
  ])(
    "wraps a long text title before it cuts it, the whole of it in its tooltip: %s",
    async (_, dialog) => {
      const title = `Delete “${"Lighthouse ".repeat(12)}”?`;
      render(dialog(title));
      const shown = (await screen.findByRole("heading", { name: title })).querySelector(
        ".truncated-text",
      );
      expect(shown).toHaveAttribute("title", title);
      expect(shown).toHaveAttribute("data-wrap");
    },
  );
});

describe("the text field", () => {
  it("shows only the error when it has a hint too, and its input is described by it", () => {
    render(<TextField label="Skin name" hint="Up to 64 characters" error="Name taken" />);
    const input = screen.getByLabelText("Skin name");
    expect(input).toHaveAttribute("aria-invalid", "true");
    expect(input).toHaveAccessibleDescription("Name taken");
    expect(screen.queryByText("Up to 64 characters")).not.toBeInTheDocument();
  });
});
