// Exit fades held until the test lets them end. The test document plays no transition, so a
// popup that closes is gone at once; in the window it stays under the pointer for its fade.

interface Fade {
  finished: Promise<void>;
  pending: boolean;
  playState: string;
  effect: { getTiming: () => { duration: number; iterations: number } };
}

/** From now on every element that is leaving (`data-ending-style`) fades until the returned
 * function is called; from then on no element has a fade. The elements keep a way to ask for
 * their fades: a popup that found one when it began to close asks again a frame later, which
 * may come after the release. */
export function holdClosingFades(): () => void {
  let end = () => {};
  const fade: Fade = {
    finished: new Promise<void>((resolve) => (end = resolve)),
    pending: false,
    playState: "running",
    effect: { getTiming: () => ({ duration: 140, iterations: 1 }) },
  };
  const prototype = Element.prototype as unknown as { getAnimations?: () => Fade[] };
  prototype.getAnimations = function (this: Element) {
    return this.hasAttribute("data-ending-style") ? [fade] : [];
  };
  return () => {
    end();
    prototype.getAnimations = () => [];
  };
}
