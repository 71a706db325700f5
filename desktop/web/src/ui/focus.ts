// Focus that would be lost with the control holding it.

const CONTROLS =
  'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Runs `change`, which may remove `element` (the control that holds focus) from the page. When
 * focus is lost with it, it goes to the nearest control that followed `element` and is still
 * shown, else to the nearest one before it. */
export async function keepFocusNear(element: Element | null, change: () => Promise<unknown>) {
  const controls = [...document.querySelectorAll<HTMLElement>(CONTROLS)];
  const at = element ? controls.indexOf(element as HTMLElement) : -1;
  await change();
  if (at < 0) return;
  await new Promise((settled) => requestAnimationFrame(settled));
  const focused = document.activeElement;
  if (focused && focused !== document.body && focused.isConnected) return;
  const candidates = [...controls.slice(at + 1), ...controls.slice(0, at).reverse()];
  candidates
    .find((control) => control.isConnected && !control.closest("[hidden], [inert]"))
    ?.focus();
}
