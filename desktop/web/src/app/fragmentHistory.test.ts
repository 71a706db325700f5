import { createFragmentHistory } from "./fragmentHistory";
import { createLauncherRouter } from "./routes";

const open = (address: string) => window.history.replaceState(null, "", address);

describe("routes in the fragment", () => {
  afterEach(() => open("/"));

  it.each([
    ["/index.html?preview=full#/instances/a?tab=settings", "/instances/a", "?tab=settings"],
    ["/index.html?logInstance=a#/", "/", ""],
    ["/index.html?preview=full", "/", ""],
    ["/index.html#/discover?type=%22mod%22", "/discover", "?type=%22mod%22"],
  ])("%s routes to %s with search %j", (address, pathname, search) => {
    open(address);
    const location = createFragmentHistory().location;
    expect(location.pathname).toBe(pathname);
    expect(location.search).toBe(search);
  });

  it("keeps the page query out of the route's search and in the links it writes", async () => {
    open("/index.html?preview=full#/instances/a?tab=settings");
    const router = createLauncherRouter();
    await router.load();
    expect(router.state.location.search).toEqual({ tab: "settings" });
    expect(router.history.createHref("/skin")).toBe("/index.html?preview=full#/skin");
  });
});
