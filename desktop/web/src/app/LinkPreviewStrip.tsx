import { useEffect, useRef, useState } from "react";
import { linkPreviewOf, type LinkPreview } from "../lib/linkPreview";
import { keyboardMode } from "../ui/feedback";

const HOVER_DELAY_MS = 220;

function externalAddress(
  target: EventTarget | null,
): { element: Element; address: string } | undefined {
  if (!(target instanceof Element)) return undefined;
  const element = target.closest("a[href], [data-external-href]");
  if (!element) return undefined;
  const address = element.getAttribute("href") ?? element.getAttribute("data-external-href") ?? "";
  return { element, address };
}

/** The strip in the footer that names where a hovered or focused external link leads. */
export function LinkPreviewStrip() {
  const [shown, setShown] = useState<{ preview: LinkPreview; element: Element } | undefined>();
  const [last, setLast] = useState<LinkPreview | undefined>();
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    const show = (preview: LinkPreview, element: Element) => {
      setShown({ preview, element });
      setLast(preview);
    };
    const hide = () => {
      clearTimeout(timer.current);
      setShown(undefined);
    };
    const resolve = (target: EventTarget | null) => {
      const link = externalAddress(target);
      const preview = link && linkPreviewOf(link.address, window.location.origin);
      return link && preview ? { preview, element: link.element } : undefined;
    };
    const onOver = (event: PointerEvent) => {
      if (event.pointerType === "touch") return;
      const found = resolve(event.target);
      if (!found) return hide();
      clearTimeout(timer.current);
      setShown((held) => {
        if (held && held.element.isConnected) {
          setLast(found.preview);
          return found;
        }
        timer.current = setTimeout(() => {
          if (found.element.isConnected) show(found.preview, found.element);
        }, HOVER_DELAY_MS);
        return held;
      });
    };
    const onFocus = (event: FocusEvent) => {
      if (!keyboardMode()) return;
      const found = resolve(event.target);
      if (found) show(found.preview, found.element);
      else hide();
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && hide();
    document.addEventListener("pointerover", onOver);
    document.addEventListener("focusin", onFocus);
    document.addEventListener("keydown", onKey);
    window.addEventListener("blur", hide);
    return () => {
      hide();
      document.removeEventListener("pointerover", onOver);
      document.removeEventListener("focusin", onFocus);
      document.removeEventListener("keydown", onKey);
      window.removeEventListener("blur", hide);
    };
  }, []);
  const preview = shown?.preview ?? last;
  return (
    <span
      className="external-link-preview"
      data-visible={shown ? "" : undefined}
      aria-hidden={shown ? undefined : true}
    >
      {preview ? (
        <>
          <strong>{preview.host}</strong>
          <span>{preview.path}</span>
          {preview.via ? <small>via {preview.via}</small> : null}
        </>
      ) : null}
    </span>
  );
}
