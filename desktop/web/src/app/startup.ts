// The hand-over from the document's start-up screen to the interface.
import { useEffect } from "react";
import { parseCssDuration } from "../lib/format";

/** The user-timing mark set when the interface first stands complete behind the start-up
 * screen, before the screen's closing animations. */
export const STARTUP_MARK = "startup-interface-ready";

/** Advances the start-up bar to `fraction` (never back) and, at 1, fades the screen out. */
export function useStartupProgress(fraction: number): void {
  useEffect(() => {
    const screen = document.getElementById("startup-screen");
    const root = document.getElementById("root");
    const bar = screen?.querySelector<HTMLElement>(".startup-progress");
    const fill = bar?.querySelector<HTMLElement>("span");
    if (!screen || !root || !bar || !fill) return;
    let barAnimation: Animation | undefined;
    let fade: Animation | undefined;
    const frame = requestAnimationFrame(() => {
      const style = getComputedStyle(document.documentElement);
      const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
      const held = Number(bar.getAttribute("aria-valuenow") ?? 0) / 100;
      const target = Math.max(held, Math.min(1, Math.max(0, fraction)));
      bar.setAttribute("aria-valuenow", String(Math.round(target * 100)));
      const easing = style.getPropertyValue("--motion-ease-out").trim() || "ease-out";
      // The interface has drawn what the start-up screen covers: the start-up measurement
      // reads this mark.
      if (target === 1 && held < 1) performance.mark?.(STARTUP_MARK);
      const finish = () => {
        if (target < 1) return;
        root.removeAttribute("data-starting");
        const done = () => {
          screen.remove();
          root.removeAttribute("inert");
        };
        if (typeof screen.animate !== "function") return done();
        fade = screen.animate([{ opacity: 1 }, { opacity: 0 }], {
          duration: reduced
            ? 0
            : parseCssDuration(style.getPropertyValue("--motion-crossfade") || ".26s"),
          easing,
          fill: "forwards",
        });
        fade.onfinish = done;
      };
      if (typeof fill.animate !== "function") {
        fill.style.transform = `scaleX(${target})`;
        return finish();
      }
      barAnimation = fill.animate(
        [{ transform: getComputedStyle(fill).transform }, { transform: `scaleX(${target})` }],
        {
          duration: reduced
            ? 0
            : parseCssDuration(style.getPropertyValue("--motion-enter") || ".22s"),
          easing,
          fill: "forwards",
        },
      );
      barAnimation.onfinish = finish;
    });
    return () => {
      cancelAnimationFrame(frame);
      if (barAnimation) {
        fill.style.transform = getComputedStyle(fill).transform;
        barAnimation.cancel();
        fade?.cancel();
      }
    };
  }, [fraction]);
}
