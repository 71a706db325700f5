// Focus that would be lost with the control holding it.

const CONTROLS =
  'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

const shown = (control: Element) => control.isConnected && !control.closest("[hidden], [inert]");

/** Notes where `element` (the control that holds focus) stands among the page's controls, before
 * a change that may remove it. Once the change is done, `restore` puts focus, when it was lost,
 * on the control that now stands in that place: the first one shown after the nearest control
 * before `element` that is still shown, else that control itself. */
export function notePlace(element: Element | null): { restore: () => Promise<void> } {
  const controls = [...document.querySelectorAll<HTMLElement>(CONTROLS)];
  const at = element ? controls.indexOf(element as HTMLElement) : -1;
  const before = controls.slice(0, Math.max(at, 0)).reverse();
  return {
    restore: async () => {
      if (at < 0) return;
      await new Promise((settled) => requestAnimationFrame(settled));
      const focused = document.activeElement;
      if (focused && focused !== document.body && focused.isConnected) return;
      const now = [...document.querySelectorAll<HTMLElement>(CONTROLS)].filter(shown);
      const anchor = before.find(shown);
      const next = anchor ? now[now.indexOf(anchor) + 1] : now[0];
      (next ?? anchor)?.focus();
    },
  };
}
