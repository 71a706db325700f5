// Focus that would be lost with the control holding it.

const CONTROLS =
  'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

const shown = (control: Element) => control.isConnected && !control.closest("[hidden], [inert]");

/** The entries of the list that `own` stands in: those matching `entry` inside the nearest
 * element around it that holds another one. */
function peersOf(own: Element, entry: string): Element[] {
  let list = own.parentElement;
  while (list && list.querySelectorAll(entry).length < 2) list = list.parentElement;
  return list ? [...list.querySelectorAll(entry)] : [];
}

/** Notes where `element` (the control that holds focus) stands among the page's controls, before
 * a change that may remove it. Once the change is done, `restore` puts focus, when it was lost,
 * on the control that now stands in that place. With `entry`, the selector of the entries of a
 * list (tiles, cards) one of which holds `element`, that is the first control of the next entry
 * still shown, else of the previous one. Otherwise, or when no entry is left, it is the first
 * control shown after the nearest control before `element` that is still shown, else that
 * control itself. */
export function notePlace(
  element: Element | null,
  entry?: string,
): { restore: () => Promise<void> } {
  const controls = [...document.querySelectorAll<HTMLElement>(CONTROLS)];
  const at = element ? controls.indexOf(element as HTMLElement) : -1;
  const before = controls.slice(0, Math.max(at, 0)).reverse();
  const own = entry ? element?.closest(entry) : null;
  const peers = own && entry ? peersOf(own, entry) : [];
  const ownAt = own ? peers.indexOf(own) : -1;
  const neighbours = [...peers.slice(ownAt + 1), ...peers.slice(0, Math.max(ownAt, 0)).reverse()];
  return {
    restore: async () => {
      if (at < 0) return;
      await new Promise((settled) => requestAnimationFrame(settled));
      const focused = document.activeElement;
      if (focused && focused !== document.body && focused.isConnected) return;
      const beside = neighbours
        .filter(shown)
        .flatMap((peer) => [...peer.querySelectorAll<HTMLElement>(CONTROLS)].filter(shown))[0];
      if (beside) {
        beside.focus();
        return;
      }
      const now = [...document.querySelectorAll<HTMLElement>(CONTROLS)].filter(shown);
      const anchor = before.find(shown);
      const next = anchor ? now[now.indexOf(anchor) + 1] : now[0];
      (next ?? anchor)?.focus();
    },
  };
}
