import {
  createRootRoute,
  createRoute,
  createRouter,
  lazyRouteComponent,
  redirect,
} from "@tanstack/react-router";
import { HomeView } from "../features/home/HomeView";
import { discoverSearch, homeSearch, instanceSearch, screenshotsSearch } from "../lib/routeSearch";
import { createFragmentHistory } from "./fragmentHistory";
import { NotFoundView } from "../ui/NotFoundView";
import { RootLayout } from "./RootLayout";
import { SettingsRoute } from "./SettingsRoute";

// Home is part of the first page; every other view is a script of its own, fetched when it is
// first opened.
const discoverPage = () => import("../features/discover/DiscoverPage");

const rootRoute = createRootRoute({ component: RootLayout, notFoundComponent: NotFoundView });

const home = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  validateSearch: homeSearch,
  component: HomeView,
});
const screenshots = createRoute({
  getParentRoute: () => rootRoute,
  path: "/screenshots",
  validateSearch: screenshotsSearch,
  component: lazyRouteComponent(
    () => import("../features/screenshots/ScreenshotsView"),
    "ScreenshotsView",
  ),
});
const skin = createRoute({
  getParentRoute: () => rootRoute,
  path: "/skin",
  validateSearch: () => ({}),
  component: lazyRouteComponent(() => import("../features/wardrobe/WardrobeView"), "WardrobeView"),
});
export const instanceRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/instances/$instanceId",
  validateSearch: instanceSearch,
  component: lazyRouteComponent(() => import("../features/instance/InstancePage"), "InstanceRoute"),
});
const instanceDiscover = createRoute({
  getParentRoute: () => rootRoute,
  path: "/instances/$instanceId/discover",
  validateSearch: discoverSearch,
  component: lazyRouteComponent(discoverPage, "InstanceDiscoverRoute"),
});
const discover = createRoute({
  getParentRoute: () => rootRoute,
  path: "/discover",
  validateSearch: discoverSearch,
  component: lazyRouteComponent(discoverPage, "DiscoverRoute"),
});
const account = createRoute({
  getParentRoute: () => rootRoute,
  path: "/account",
  beforeLoad: () => {
    throw redirect({ to: "/settings", replace: true });
  },
});
const appearance = createRoute({
  getParentRoute: () => rootRoute,
  path: "/appearance",
  validateSearch: () => ({}),
  component: lazyRouteComponent(
    () => import("../features/appearance/AppearanceView"),
    "AppearanceView",
  ),
});
const settings = createRoute({
  getParentRoute: () => rootRoute,
  path: "/settings",
  validateSearch: () => ({}),
  component: SettingsRoute,
});
const activity = createRoute({
  getParentRoute: () => rootRoute,
  path: "/activity",
  validateSearch: () => ({}),
  component: lazyRouteComponent(() => import("../features/activity/ActivityView"), "ActivityView"),
});

const routeTree = rootRoute.addChildren([
  home,
  screenshots,
  skin,
  instanceRoute,
  instanceDiscover,
  discover,
  account,
  appearance,
  settings,
  activity,
]);

export function createLauncherRouter() {
  return createRouter({ routeTree, history: createFragmentHistory(), defaultPreload: false });
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof createLauncherRouter>;
  }
}
