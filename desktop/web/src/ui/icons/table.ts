// The one table of every pictogram and picture the interface ships. The build reads it to
// write the files under /assets/ (see build/assets-plugin.ts); the components read it to
// name them. Nothing else refers to an icon package.

/** Where a picture comes from: a file of an icon package, or one of our own drawings. */
export type IconSource =
  | { readonly from: "material"; readonly name: string }
  | { readonly from: "lucide"; readonly name: string }
  | { readonly from: "simple"; readonly name: string }
  | { readonly from: "drawn"; readonly svg: string };

const material = (name: string): IconSource => ({ from: "material", name });
const lucide = (name: string): IconSource => ({ from: "lucide", name });
const simple = (name: string): IconSource => ({ from: "simple", name });
const drawn = (svg: string): IconSource => ({ from: "drawn", svg });

const rule = (width: number) =>
  drawn(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} 1"><rect width="${width}" height="1"/></svg>`,
  );
const dot = (size: number) =>
  drawn(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}"><circle cx="${size / 2}" cy="${size / 2}" r="${size / 2}"/></svg>`,
  );

/** The single-colour files under /assets/icons/, drawn as masks in the text colour. */
export const iconFiles: Readonly<Record<string, IconSource>> = {
  account: material("person"),
  add: material("add"),
  appearance: material("palette"),
  back: material("arrow_back"),
  "chevron-down": material("keyboard_arrow_down"),
  download: material("download"),
  explore: material("explore"),
  "external-link": material("open_in_new"),
  forward: material("arrow_forward"),
  inbox: material("inbox"),
  "new-instance": material("add_box"),
  play: material("play_arrow"),
  "search.svg-search": material("search"),
  settings: material("settings"),
  "iteration-add": material("add"),
  "android-wifi3-bar": material("android_wifi_3_bar"),
  apparel1: material("apparel"),
  "apparel-filled": material("apparel-fill"),
  asterisk: drawn(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 1.5 14.2 8.6 21.1 6 16.9 12 21.1 18 14.2 15.4 12 22.5 9.8 15.4 2.9 18 7.1 12 2.9 6 9.8 8.6Z"/></svg>`,
  ),
  "bar-chart": material("bar_chart"),
  "chevron-backward": material("chevron_left"),
  "chevron-forward": material("chevron_right"),
  tune: material("discover_tune"),
  "display-add": material("display_add"),
  "iteration-download": material("download"),
  download1: material("download"),
  "drag-handle": material("drag_handle"),
  "separator-dot": dot(2),
  "status-dot": dot(8),
  "iteration-explore": material("explore"),
  "explore-filled": material("explore-fill"),
  group: material("group"),
  "group-add": material("group_add"),
  image: material("image"),
  imagesmode: material("imagesmode"),
  "iteration-inbox": material("inbox"),
  "keyboard-arrow-down1": material("keyboard_arrow_down"),
  "keyboard-arrow-down2": material("keyboard_arrow_down"),
  "keyboard-arrow-down3": material("keyboard_arrow_down"),
  "keyboard-arrow-down4": material("keyboard_arrow_down"),
  "keyboard-arrow-down5": material("keyboard_arrow_down"),
  "keyboard-arrow-down6": material("keyboard_arrow_down"),
  line1: rule(24),
  line3: rule(812),
  line4: rule(834),
  "more-vert": material("more_vert"),
  person: material("person"),
  "person-add": material("person_add"),
  "play-arrow": material("play_arrow"),
  "rail-play": material("stadia_controller"),
  search: material("search"),
  search1: material("search"),
  selected: material("check"),
  shadow: drawn(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 96 18"><ellipse cx="48" cy="9" rx="46" ry="7" opacity=".6"/></svg>`,
  ),
  "monochrome-back": material("arrow_back"),
  "monochrome-forward": material("arrow_forward"),
  "account-circle": material("account_circle"),
  "account-circle1": material("account_circle"),
  "browser-update": material("browser_updated"),
  close: material("close_small"),
  delete: material("delete"),
  "settings-tune": material("discover_tune"),
  error: material("error"),
  "hard-drive": material("hard_drive"),
  "settings-line4": rule(377),
  line5: rule(39),
  line6: rule(651),
  line7: rule(642),
  java: material("local_cafe"),
  memory: material("memory"),
  mop: material("mop"),
  "settings-person-add": material("person_add"),
  rocket: material("rocket_launch"),
  "rocket-launch1": material("rocket_launch"),
  toggle: material("toggle_on"),
};

export interface AssetEntry {
  readonly file: string;
  readonly width: number;
  readonly height: number;
}

const entry = (file: string, width: number, height = width): AssetEntry => ({
  file,
  width,
  height,
});

/** Design-export names of the icons, as the views name them. Several share one file. */
export const assetIcons = {
  "account.svg": entry("account", 18),
  "add.svg": entry("add", 18),
  "appearance.svg": entry("appearance", 18),
  "back.svg": entry("back", 18),
  "chevron-down.svg": entry("chevron-down", 8.34783, 8),
  "download.svg": entry("download", 18),
  "explore.svg": entry("explore", 18),
  "external-link.svg": entry("external-link", 12),
  "forward.svg": entry("forward", 18),
  "inbox.svg": entry("inbox", 18),
  "new-instance.svg": entry("new-instance", 18),
  "play.svg": entry("play", 18),
  "search.svg": entry("search.svg-search", 14),
  "settings.svg": entry("settings", 18),
  "iteration/imgAdd.svg": entry("iteration-add", 18),
  "iteration/imgAndroidWifi3Bar.svg": entry("android-wifi3-bar", 12),
  "iteration/imgApparel.svg": entry("account", 18),
  "iteration/imgApparel1.svg": entry("apparel1", 12),
  "iteration/imgApparelActive.svg": entry("apparel-filled", 24),
  "iteration/imgAsterisk.svg": entry("asterisk", 24),
  "iteration/imgBarChart.svg": entry("bar-chart", 12),
  "iteration/imgChevronBackward.svg": entry("chevron-backward", 18),
  "iteration/imgChevronForward.svg": entry("chevron-forward", 18),
  "iteration/imgDiscoverTune.svg": entry("tune", 18),
  "iteration/imgDisplayAdd.svg": entry("display-add", 14),
  "iteration/imgDownload.svg": entry("iteration-download", 18),
  "iteration/imgDownload1.svg": entry("download1", 7),
  "iteration/imgDragHandle.svg": entry("drag-handle", 14),
  "iteration/imgEllipse1.svg": entry("separator-dot", 2),
  "iteration/imgEllipse3.svg": entry("status-dot", 8),
  "iteration/imgExplore.svg": entry("iteration-explore", 18),
  "iteration/imgExploreActive.svg": entry("explore-filled", 18),
  "iteration/imgGroup.svg": entry("group", 7),
  "iteration/imgGroupAdd.svg": entry("group-add", 12),
  "iteration/imgImage.svg": entry("image", 18),
  "iteration/imgImagesmode.svg": entry("imagesmode", 54),
  "iteration/imgInbox.svg": entry("iteration-inbox", 14),
  "iteration/imgKeyboardArrowDown.svg": entry("chevron-down", 8.34783, 8),
  "iteration/imgKeyboardArrowDown1.svg": entry("keyboard-arrow-down1", 14, 15),
  "iteration/imgKeyboardArrowDown2.svg": entry("keyboard-arrow-down2", 12),
  "iteration/imgKeyboardArrowDown3.svg": entry("keyboard-arrow-down3", 12),
  "iteration/imgKeyboardArrowDown4.svg": entry("keyboard-arrow-down4", 12),
  "iteration/imgKeyboardArrowDown5.svg": entry("keyboard-arrow-down5", 32),
  "iteration/imgKeyboardArrowDown6.svg": entry("keyboard-arrow-down6", 10),
  "iteration/imgLine1.svg": entry("line1", 24, 1),
  "iteration/imgLine3.svg": entry("line3", 812, 1),
  "iteration/imgLine4.svg": entry("line4", 834, 1),
  "iteration/imgMoreVert.svg": entry("more-vert", 16),
  "iteration/imgPerson.svg": entry("person", 7),
  "iteration/imgPersonAdd.svg": entry("person-add", 12),
  "iteration/imgPlayArrow.svg": entry("play-arrow", 10),
  "iteration/imgRailPlay.svg": entry("rail-play", 18),
  "iteration/imgSearch.svg": entry("search", 14),
  "iteration/imgSearch1.svg": entry("search1", 12),
  "iteration/imgSelected.svg": entry("selected", 18, 20),
  "iteration/imgShadow.svg": entry("shadow", 96, 18),
  "monochrome/account.svg": entry("account", 18),
  "monochrome/appearance.svg": entry("appearance", 18),
  "monochrome/back.svg": entry("monochrome-back", 18),
  "monochrome/download.svg": entry("download", 18),
  "monochrome/explore.svg": entry("explore", 18),
  "monochrome/forward.svg": entry("monochrome-forward", 18),
  "monochrome/play.svg": entry("play", 18),
  "monochrome/settings.svg": entry("settings", 18),
  "settings/imgAccountCircle.svg": entry("account-circle", 12),
  "settings/imgAccountCircle1.svg": entry("account-circle1", 19),
  "settings/imgBrowserUpdated.svg": entry("browser-update", 12),
  "settings/imgCloseSmall.svg": entry("close", 12),
  "settings/imgDelete.svg": entry("delete", 12),
  "settings/imgDiscoverTune.svg": entry("settings-tune", 12),
  "settings/imgError.svg": entry("error", 12),
  "settings/imgHardDrive.svg": entry("hard-drive", 12),
  "settings/imgLine4.svg": entry("settings-line4", 377, 1),
  "settings/imgLine5.svg": entry("line5", 39, 1),
  "settings/imgLine6.svg": entry("line6", 651, 1),
  "settings/imgLine7.svg": entry("line7", 642, 1),
  "settings/imgLocalCafe.svg": entry("java", 12),
  "settings/imgMemory.svg": entry("memory", 12),
  "settings/imgMop.svg": entry("mop", 12),
  "settings/imgPersonAdd.svg": entry("settings-person-add", 16),
  "settings/imgRocketLaunch.svg": entry("rocket", 12),
  "settings/imgRocketLaunch1.svg": entry("rocket-launch1", 19),
  "settings/imgSearch.svg": entry("search1", 12),
  "settings/imgToggle.svg": entry("toggle", 32, 16),
} as const satisfies Record<string, AssetEntry>;

export type AssetKey = keyof typeof assetIcons;

/** Line drawings on a 24-unit grid, inlined into the script (the service marks are filled). */
export const actionIcons = {
  code: lucide("code"),
  issue: lucide("circle-alert"),
  book: lucide("book-open"),
  discord: simple("discord"),
  patreon: simple("patreon"),
  kofi: simple("kofi"),
  heart: lucide("heart"),
  globe: lucide("globe"),
  license: lucide("file-text"),
  removeFriend: lucide("user-minus"),
  rows: lucide("rows-3"),
  grid: lucide("layout-grid"),
  cape: drawn(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 3h8l1 3 2 14-4-1.5-3 1.5-3-1.5L5 20 7 6Z"/><path d="M9 3c0 2 1.3 3 3 3s3-1 3-3"/></svg>`,
  ),
  unlink: lucide("unlink"),
  lock: lucide("lock"),
  pause: lucide("pause"),
  play: lucide("play"),
  restart: lucide("rotate-ccw"),
  download: lucide("download"),
  folder: lucide("folder"),
  folderInput: lucide("folder-input"),
  folderPlus: lucide("folder-plus"),
  share: lucide("share-2"),
  copy: lucide("copy"),
  delete: lucide("trash-2"),
  settings: lucide("sliders-horizontal"),
  verify: lucide("shield-check"),
  terminal: lucide("square-terminal"),
  cube: lucide("box"),
  search: lucide("search"),
  history: lucide("history"),
  check: lucide("check"),
  back: lucide("arrow-left"),
  previous: lucide("chevron-left"),
  next: lucide("chevron-right"),
  close: lucide("x"),
  block: lucide("ban"),
  add: lucide("plus"),
  image: lucide("image"),
  upload: lucide("upload"),
  explore: lucide("compass"),
  inbox: lucide("inbox"),
  forward: lucide("arrow-right"),
  alert: lucide("circle-alert"),
  relevance: lucide("sparkles"),
  newest: lucide("calendar-plus"),
  updated: lucide("refresh-cw"),
  sortNameUp: lucide("arrow-up-a-z"),
  sortNameDown: lucide("arrow-down-a-z"),
  sortSizeDown: lucide("arrow-down-wide-narrow"),
  sortSizeUp: lucide("arrow-up-narrow-wide"),
  sortEnabled: drawn(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="1" y="8" width="15" height="9" rx="4.5"/><circle cx="11.5" cy="12.5" r="2"/><path d="M20 18V6M17 9l3-3 3 3"/></svg>`,
  ),
  sortDisabled: drawn(
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="1" y="7" width="15" height="9" rx="4.5"/><circle cx="5.5" cy="11.5" r="2"/><path d="M20 6v12M17 15l3 3 3-3"/></svg>`,
  ),
  addFriend: lucide("user-plus"),
} as const satisfies Record<string, IconSource>;

export type ActionIconName = keyof typeof actionIcons;

/** Marks of the content providers, under /assets/providers/. */
export const providerMarks = {
  modrinth: simple("modrinth"),
  curseforge: simple("curseforge"),
} as const satisfies Record<string, IconSource>;

const loaderMark = (body: string) =>
  drawn(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">${body}</svg>`);

/** Our own marks of the mod loaders, under /assets/loaders/ (drawn in their own colours). */
export const loaderMarks: Readonly<Record<string, IconSource>> = {
  vanilla: loaderMark(
    `<path fill="#7fb069" d="M2 5.5 8 2l6 3.5L8 9Z"/><path fill="#5b8a4b" d="M2 5.5 8 9v5L2 10.5Z"/><path fill="#8a6a47" d="M14 5.5 8 9v5l6-3.5Z"/>`,
  ),
  fabric: loaderMark(
    `<path fill="none" stroke="#dbd0b4" stroke-width="1.4" stroke-linecap="round" d="M3 12.5 12.5 3M5.5 13.5l8-8M2.5 9.5l7-7"/><circle cx="12.5" cy="3" r="1.3" fill="#dbd0b4"/>`,
  ),
  forge: loaderMark(
    `<path fill="#9aa5b1" d="M1.5 5h9l4 1.5L11 8v1.5l1.5 3h-9l1.5-3V8C3.5 7.5 2 6.5 1.5 5Z"/>`,
  ),
  neoforge: loaderMark(
    `<path fill="#e68c37" d="M8 1.5 13.5 5v6L8 14.5 2.5 11V5Z"/><path fill="#0d0d0d" d="M5.5 10.5v-5l5 5v-5" stroke="#0d0d0d" stroke-width="1.3" stroke-linejoin="round"/>`,
  ),
};

/** The product mark: a four-pointed star over an orbit ring. */
export const brandMark: IconSource = drawn(
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#8bccff"/><stop offset="1" stop-color="#3f86c8"/></linearGradient></defs><ellipse cx="32" cy="32" rx="27" ry="11" fill="none" stroke="url(#g)" stroke-width="3" transform="rotate(-28 32 32)"/><path fill="url(#g)" d="M32 6c1.6 12.6 5.4 16.4 18 18-12.6 1.6-16.4 5.4-18 18-1.6-12.6-5.4-16.4-18-18 12.6-1.6 16.4-5.4 18-18Z" transform="translate(0 8)"/></svg>`,
);

/** Packages whose files are shipped, for the licence notices. */
export const iconPackages = {
  material: "@material-symbols/svg-400",
  lucide: "lucide-static",
  simple: "simple-icons",
} as const;
