// Shows a rendered description and brings it to life: accordions with motion, video players on
// the launcher's own player page, pictures that retry through the proxy, links that open in the
// user's browser.
import { useEffect, useMemo, useRef } from "react";
import { videoPlayerBase } from "../../bridge/commands";
import { isNative } from "../../bridge/wire";
import { openUrl } from "../../bridge/shell";
import { hosts } from "../../lib/addresses";
import {
  normaliseImageAddress,
  rememberImageSize,
  renderProjectDescription,
  type DescriptionProvider,
} from "../../lib/description";
import { parseCssDuration } from "../../lib/format";
import { prefersReducedMotion } from "../../ui/feedback";

export const LINK_FAILURE = "Couldn’t open the link in your browser.";

export function DescriptionSkeleton() {
  return (
    <div className="project-description-skeleton" aria-hidden="true">
      <span className="skeleton-heading" />
      <span />
      <span />
      <span className="skeleton-short-line" />
      <span className="skeleton-subheading" />
      <span />
      <span className="skeleton-short-line" />
    </div>
  );
}

function installAccordions(container: HTMLElement): () => void {
  const running = new Map<HTMLDetailsElement, Animation>();
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || !(event.target instanceof Element)) return;
    if (event.target.closest("a")) return;
    const summary = event.target.closest("summary");
    const details = summary?.parentElement;
    if (!summary || !(details instanceof HTMLDetailsElement)) return;
    const panel = details.lastElementChild;
    if (!panel?.classList.contains("description-accordion-panel")) return;
    if ([...details.children].find((child) => child.tagName === "SUMMARY") !== summary) return;
    const opening = !details.open || details.hasAttribute("data-closing");
    event.preventDefault();
    if (event.detail === 0 || prefersReducedMotion() || typeof panel.animate !== "function") {
      running.get(details)?.cancel();
      running.delete(details);
      details.removeAttribute("data-closing");
      details.open = opening;
      return;
    }
    details.open = true;
    details.toggleAttribute("data-closing", !opening);
    const held = running.get(details);
    if (held) {
      held.reverse();
      return;
    }
    const style = getComputedStyle(panel);
    const closed = { gridTemplateRows: "0fr", opacity: 0 };
    const shown = { gridTemplateRows: "1fr", opacity: 1 };
    const animation = panel.animate(opening ? [closed, shown] : [shown, closed], {
      duration: parseCssDuration(
        style.getPropertyValue(opening ? "--motion-enter" : "--motion-exit") ||
          (opening ? "0.22s" : "0.14s"),
      ),
      easing:
        style.getPropertyValue(opening ? "--motion-ease-out" : "--motion-ease-exit") || "ease",
    });
    running.set(details, animation);
    animation.onfinish = () => {
      details.open = !details.hasAttribute("data-closing");
      details.removeAttribute("data-closing");
      running.delete(details);
    };
  };
  container.addEventListener("click", onClick);
  return () => {
    container.removeEventListener("click", onClick);
    for (const animation of running.values()) animation.cancel();
  };
}

export function DescriptionView({
  body,
  provider,
  onError,
}: {
  body: string;
  provider: DescriptionProvider;
  onError: (text: string) => void;
}) {
  const html = useMemo(() => renderProjectDescription(body, provider), [body, provider]);
  const container = useRef<HTMLDivElement>(null);
  const report = useRef(onError);
  report.current = onError;

  useEffect(() => {
    const root = container.current;
    if (!root) return;
    let alive = true;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const failed = new WeakSet<HTMLImageElement>();
    const removeAccordions = installAccordions(root);

    const placeholders = [...root.querySelectorAll<HTMLElement>(".project-video")];
    if (placeholders.length > 0) {
      const base = isNative()
        ? videoPlayerBase()
        : Promise.resolve(`https://${hosts.video_embed_host}/embed/`);
      base.then(
        (address) => {
          if (!alive) return;
          for (const placeholder of placeholders) {
            const frame = document.createElement("iframe");
            frame.title = placeholder.title;
            placeholder.removeAttribute("title");
            frame.setAttribute("loading", "lazy");
            frame.referrerPolicy = "strict-origin-when-cross-origin";
            frame.setAttribute("sandbox", "allow-scripts allow-same-origin allow-presentation");
            frame.allow = "encrypted-media; picture-in-picture; fullscreen";
            frame.allowFullscreen = true;
            frame.src = address + (placeholder.dataset.video ?? "");
            placeholder.prepend(frame);
          }
        },
        () => undefined,
      );
    }

    const settle = (image: HTMLImageElement) => {
      if (image.naturalWidth > 0) {
        rememberImageSize(
          image.dataset.originalSrc ?? image.src,
          image.naturalWidth,
          image.naturalHeight,
        );
        image.dataset.visible = "true";
        return;
      }
      if (failed.has(image)) {
        const fallback = image.dataset.pictureFallback;
        if (fallback && fallback !== image.src) {
          delete image.dataset.pictureFallback;
          delete image.dataset.originalSrc;
          failed.delete(image);
          image.src = fallback;
        } else {
          if (!image.alt) image.alt = "Image unavailable";
          image.dataset.visible = "true";
        }
        return;
      }
      failed.add(image);
      const timer = setTimeout(() => {
        timers.delete(timer);
        const current = image.getAttribute("src") ?? "";
        const proxied = normaliseImageAddress(current, true) ?? current;
        if (proxied !== current) image.dataset.originalSrc = current;
        image.src = proxied;
      }, 750);
      timers.add(timer);
    };
    const onImage = (event: Event) => {
      if (event.target instanceof HTMLImageElement) settle(event.target);
    };
    root.addEventListener("load", onImage, true);
    root.addEventListener("error", onImage, true);
    // An image complete at mount has loaded, or has failed when it has no width.
    for (const image of root.querySelectorAll("img")) if (image.complete) settle(image);

    const onClick = (event: MouseEvent) => {
      const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
      if (!link || !isNative()) return;
      event.preventDefault();
      openUrl(link.getAttribute("href")!).catch(() => report.current(LINK_FAILURE));
    };
    root.addEventListener("click", onClick);
    return () => {
      alive = false;
      removeAccordions();
      for (const frame of root.querySelectorAll(".project-video iframe")) frame.remove();
      root.removeEventListener("load", onImage, true);
      root.removeEventListener("error", onImage, true);
      root.removeEventListener("click", onClick);
      for (const timer of timers) clearTimeout(timer);
    };
  }, [html]);

  return (
    <div className="project-prose" ref={container} dangerouslySetInnerHTML={{ __html: html }} />
  );
}
