// Animations that run until the test ends them, so that a view can be looked at mid-fade.
import { onTestFinished } from "vitest";

/** From now on every element runs one animation that finishes only when `finish` is called;
 * later animations then finish at once. The test's end takes the animations away again. */
export function holdAnimations(): { finish: () => void } {
  let end: () => void = () => undefined;
  const finished = new Promise<void>((resolve) => (end = resolve));
  const animation = {
    finished,
    pending: false,
    playState: "running",
    effect: { getTiming: () => ({ duration: 150, iterations: 1 }) },
  };
  let running = [animation];
  Object.assign(Element.prototype, { getAnimations: () => running });
  onTestFinished(() => {
    delete (Element.prototype as { getAnimations?: unknown }).getAnimations;
  });
  return {
    finish: () => {
      running = [];
      end();
    },
  };
}
