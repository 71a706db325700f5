import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { ToastHost } from "../ui/feedback";
import { LinkPreviewStrip } from "./LinkPreviewStrip";

const ADDRESS = "https://example.org/wiki/page?x=1";

function mount() {
  render(
    <>
      <a href={ADDRESS}>Wiki</a>
      <a href="http://example.org/plain">Plain</a>
      <LinkPreviewStrip />
      <ToastHost />
    </>,
  );
  return screen.getByRole("link", { name: "Wiki" });
}

const writeText = vi.fn<(text: string) => Promise<void>>();

describe("the link menu", () => {
  beforeEach(() => {
    writeText.mockReset();
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  });

  it("copies the full address of a right-clicked link and returns focus to it", async () => {
    writeText.mockResolvedValue();
    const link = mount();
    const event = new MouseEvent("contextmenu", {
      bubbles: true,
      cancelable: true,
      clientX: 40,
      clientY: 20,
      button: 2,
    });
    act(() => void link.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(await screen.findByRole("menu", { name: "Link actions" })).toBeInTheDocument();
    expect(link).toHaveAttribute("data-link-menu-open");
    fireEvent.click(screen.getByRole("menuitem", { name: "Copy link address" }));
    expect(writeText).toHaveBeenCalledWith(ADDRESS);
    await waitFor(() => {
      expect(screen.queryByRole("menu", { name: "Link actions" })).not.toBeInTheDocument();
      expect(link).toHaveFocus();
    });
    expect(link).not.toHaveAttribute("data-link-menu-open");
  });

  it("opens from the keyboard and tells when the clipboard refuses", async () => {
    writeText.mockRejectedValue(new Error("Clipboard access denied"));
    const link = mount();
    link.focus();
    fireEvent.keyDown(link, { key: "F10", shiftKey: true });
    const item = await screen.findByRole("menuitem", { name: "Copy link address" });
    await waitFor(() => expect(item).toHaveFocus());
    fireEvent.click(item);
    expect(await screen.findByText("Couldn’t copy link address")).toBeInTheDocument();
    expect(screen.getByText(/Clipboard access denied/)).toBeInTheDocument();
  });

  it("leaves the browser's own menu on a link that is not external https", () => {
    mount();
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2 });
    screen.getByRole("link", { name: "Plain" }).dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });
});

describe("the link preview", () => {
  afterEach(() => document.documentElement.removeAttribute("data-keyboard-navigation"));

  it("hides once its link leaves the document", async () => {
    document.documentElement.setAttribute("data-keyboard-navigation", "true");
    const page = (withLink: boolean) => (
      <>
        {withLink ? <a href={ADDRESS}>Wiki</a> : null}
        <LinkPreviewStrip />
      </>
    );
    const view = render(page(true));
    act(() => screen.getByRole("link", { name: "Wiki" }).focus());
    const strip = document.querySelector(".external-link-preview")!;
    expect(strip).toHaveAttribute("data-visible");
    view.rerender(page(false));
    await waitFor(() => expect(strip).not.toHaveAttribute("data-visible"));
  });
});
