// Announces that an instance's installed content changed, so that every listing, membership
// answer and update review of that instance reads it again.
const CONTENT_CHANGED = "orvane-mods-changed";

export function announceContentChanged(instanceId: string): void {
  window.dispatchEvent(new CustomEvent(CONTENT_CHANGED, { detail: instanceId }));
}

/** Calls `listener` with the instance's id on each change; returns the unsubscribe. */
export function onContentChanged(listener: (instanceId: string) => void): () => void {
  const handle = (event: Event) => listener((event as CustomEvent<string>).detail);
  window.addEventListener(CONTENT_CHANGED, handle);
  return () => window.removeEventListener(CONTENT_CHANGED, handle);
}
