// Routes live in the URL fragment alone. The page query before it (`logInstance`, `preview`)
// belongs to the page: the router's own hash history would append it to the route's search,
// so that `#/instances/x?tab=settings` on a page opened with `?preview=full` read the tab as
// "settings?preview=full".
import { createBrowserHistory, parseHref } from "@tanstack/history";

/** The route path, search and inner fragment held by a location's fragment. */
export function routeOfFragment(hash: string): string {
  const route = hash.startsWith("#") ? hash.slice(1) : hash;
  return route === "" ? "/" : route;
}

export function createFragmentHistory(win: Window = window) {
  return createBrowserHistory({
    window: win,
    parseLocation: () => parseHref(routeOfFragment(win.location.hash), win.history.state),
    createHref: (href) => `${win.location.pathname}${win.location.search}#${href}`,
  });
}
