import { Menu } from "@base-ui/react/menu";
import { useEffect, useRef, useState } from "react";
import { errorText } from "../bridge/errors";
import { linkPreviewOf, type LinkPreview } from "../lib/linkPreview";
import { errorToast, keyboardMode } from "../ui/feedback";
import { ActionIcon } from "../ui/icons";
import { pointAnchor } from "../ui/menus";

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

const MENU_MARK = "data-link-menu-open";

interface LinkMenu {
  element: Element;
  address: string;
  /** The pointer position, or the link's bottom-left corner when opened from the keyboard. */
  x: number;
  y: number;
  fromKeyboard: boolean;
}

const copyLinkAddress = (address: string) =>
  navigator.clipboard
    .writeText(address)
    .catch((error: unknown) => errorToast("Couldn’t copy link address", errorText(error)));

/**
 * The strip in the footer that names where a hovered or focused external link leads, and the
 * menu that a right click (or the ContextMenu key, or Shift+F10) opens on such a link.
 */
export function LinkPreviewStrip() {
  const [shown, setShown] = useState<{ preview: LinkPreview; element: Element } | undefined>();
  const [last, setLast] = useState<LinkPreview | undefined>();
  const [menu, setMenu] = useState<LinkMenu | undefined>();
  const menuOpen = useRef(false);
  const item = useRef<HTMLDivElement>(null);
  const returnTo = useRef<Element | undefined>(undefined);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    menuOpen.current = menu !== undefined;
    if (!menu) return;
    menu.element.setAttribute(MENU_MARK, "");
    return () => menu.element.removeAttribute(MENU_MARK);
  }, [menu]);
  // A link that leaves the document takes its preview and menu with it.
  const watched = menu?.element ?? shown?.element;
  useEffect(() => {
    if (!watched) return;
    const gone = new MutationObserver(() => {
      if (watched.isConnected) return;
      setMenu(undefined);
      setShown(undefined);
    });
    gone.observe(document.body, { childList: true, subtree: true });
    return () => gone.disconnect();
  }, [watched]);
  useEffect(() => {
    const show = (preview: LinkPreview, element: Element) => {
      setShown({ preview, element });
      setLast(preview);
    };
    const hide = () => {
      clearTimeout(timer.current);
      // While the link menu is open its link's preview stays.
      if (!menuOpen.current) setShown(undefined);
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
    const openMenu = (target: EventTarget | null, at?: { x: number; y: number }) => {
      const found = resolve(target);
      if (!found) return false;
      const link = externalAddress(target)!;
      const corner = link.element.getBoundingClientRect();
      show(found.preview, found.element);
      setMenu({
        element: link.element,
        address: link.address,
        x: at?.x ?? corner.left,
        y: at?.y ?? corner.bottom,
        fromKeyboard: at === undefined,
      });
      return true;
    };
    const onMenu = (event: MouseEvent) => {
      // A context-menu event from the keyboard has no pointer position.
      const pointer = event.button === 0 && event.clientX === 0 && event.clientY === 0;
      const at = pointer ? undefined : { x: event.clientX, y: event.clientY };
      if (openMenu(event.target, at)) event.preventDefault();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") return hide();
      const menuKey = event.key === "ContextMenu" || (event.shiftKey && event.key === "F10");
      if (menuKey && openMenu(event.target)) event.preventDefault();
    };
    const onBlur = () => {
      setMenu(undefined);
      menuOpen.current = false;
      hide();
    };
    document.addEventListener("pointerover", onOver);
    document.addEventListener("focusin", onFocus);
    document.addEventListener("keydown", onKey);
    document.addEventListener("contextmenu", onMenu);
    window.addEventListener("blur", onBlur);
    return () => {
      hide();
      document.removeEventListener("pointerover", onOver);
      document.removeEventListener("focusin", onFocus);
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("contextmenu", onMenu);
      window.removeEventListener("blur", onBlur);
    };
  }, []);
  const closeMenu = () => {
    returnTo.current = menu?.element;
    setMenu(undefined);
  };
  const afterMenu = (open: boolean) => {
    if (open) return menu?.fromKeyboard && item.current?.focus();
    const link = returnTo.current;
    returnTo.current = undefined;
    if (link instanceof HTMLElement && link.isConnected) link.focus({ preventScroll: true });
  };
  const preview = shown?.preview ?? last;
  return (
    <>
      <Menu.Root
        open={menu !== undefined}
        modal={false}
        onOpenChange={(open) => !open && closeMenu()}
        onOpenChangeComplete={afterMenu}
      >
        <Menu.Portal>
          <Menu.Positioner
            className="instance-menu-positioner"
            anchor={menu ? pointAnchor(menu.x, menu.y) : null}
            side="bottom"
            align="start"
            sideOffset={2}
            collisionPadding={6}
          >
            <Menu.Popup
              className="instance-context-menu"
              aria-label="Link actions"
              finalFocus={false}
            >
              <Menu.Item
                ref={item}
                className="menu-item"
                onClick={() => menu && void copyLinkAddress(menu.address)}
              >
                <ActionIcon name="copy" />
                Copy link address
              </Menu.Item>
            </Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.Root>
      <LinkPreviewText shown={shown !== undefined} preview={preview} />
    </>
  );
}

function LinkPreviewText({ shown, preview }: { shown: boolean; preview?: LinkPreview }) {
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
