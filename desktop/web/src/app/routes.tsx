import { createRootRoute, createRoute, createRouter, redirect } from "@tanstack/react-router";
import { ActivityView } from "../features/activity/ActivityView";
import { AppearanceView } from "../features/appearance/AppearanceView";
import { DiscoverRoute, InstanceDiscoverRoute } from "../features/discover/DiscoverPage";
import { HomeView } from "../features/home/HomeView";
import { ScreenshotsView } from "../features/screenshots/ScreenshotsView";
import { WardrobeView } from "../features/wardrobe/WardrobeView";
import { InstanceRoute } from "../features/instance/InstancePage";
import { discoverSearch, homeSearch, instanceSearch, screenshotsSearch } from "../lib/routeSearch";
import { createFragmentHistory } from "./fragmentHistory";
import { NotFoundView } from "./NotFoundView";
import { RootLayout } from "./RootLayout";
import { SettingsRoute } from "./SettingsRoute";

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
  component: ScreenshotsView,
});
const skin = createRoute({
  getParentRoute: () => rootRoute,
  path: "/skin",
  validateSearch: () => ({}),
  component: WardrobeView,
});
export const instanceRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/instances/$instanceId",
  validateSearch: instanceSearch,
  component: InstanceRoute,
});
const instanceDiscover = createRoute({
  getParentRoute: () => rootRoute,
  path: "/instances/$instanceId/discover",
  validateSearch: discoverSearch,
  component: InstanceDiscoverRoute,
});
const discover = createRoute({
  getParentRoute: () => rootRoute,
  path: "/discover",
  validateSearch: discoverSearch,
  component: DiscoverRoute,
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
  component: AppearanceView,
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
  component: ActivityView,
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
