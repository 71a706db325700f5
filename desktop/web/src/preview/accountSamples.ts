// The preview's accounts: the signed-in profile and its wardrobe, and the friends list.
import type { AccountView, AuthView } from "../bridge/records";
import type { Answers } from "./builders";
import { colourCodedCape, colourCodedSkin } from "./skins";

const profile: AccountView = {
  name: "Wayfarer",
  uuid: "5c1e0f9a-0000-4000-8000-00000000aa01",
  skin: null,
  capes: [],
};

/** Dresses the sample account in a colour-coded skin and cape, where the page can draw them. */
export function dressProfile(kind: string | null): void {
  if (profile.skin || navigator.userAgent.includes("jsdom")) return;
  const sample = kind === "slim" || kind === "legacy" ? kind : "classic";
  profile.skin = { url: colourCodedSkin(sample), model: sample === "slim" ? "slim" : "classic" };
  profile.capes = [
    { id: "sample-cape", name: "Sample cape", url: colourCodedCape(), active: true },
  ];
}

const pngBytes = (url: string) =>
  Array.from(atob(url.slice(url.indexOf(",") + 1)), (c) => c.charCodeAt(0));
const AUTH: AuthView = {
  accounts: [
    { profile, remembered: true, needs_sign_in: false },
    {
      profile: { name: "Lanternwright", uuid: "5c1e0f9a-0000-4000-8000-00000000aa02" },
      remembered: false,
      needs_sign_in: true,
    },
  ],
  account: profile,
  profile,
  remembered: true,
  remember_enabled: true,
  notice: null,
};
const NO_AUTH: AuthView = {
  accounts: [],
  account: null,
  profile: null,
  remembered: false,
  remember_enabled: true,
  notice: null,
};

const SOCIAL = {
  privacy: { visible: true, requests: true },
  availability: "online",
  friends: [
    {
      id: "7a1c0000-0000-4000-8000-000000000001",
      name: "Lanternwright",
      online: true,
      busy: false,
      playing: { modpack: { name: "Above the Clouds", icon_url: null } },
      playing_seconds: 4_380,
    },
    {
      id: "7a1c0000-0000-4000-8000-000000000002",
      name: "Moss_Keeper",
      online: true,
      busy: true,
      playing: null,
      playing_seconds: 0,
    },
    {
      id: "7a1c0000-0000-4000-8000-000000000003",
      name: "Quarry",
      online: false,
      busy: false,
      playing: null,
      playing_seconds: 0,
    },
  ],
  incoming: [{ id: "7a1c0000-0000-4000-8000-000000000004", name: "Tidewalker" }],
  outgoing: [{ id: "7a1c0000-0000-4000-8000-000000000005", name: "Ember_Fox" }],
  blocked: [],
  online: 1_284,
};

// A failing launcher still knows its saved account, so every service the account reaches shows
// its failure.
const authView: Answers[string] = ({ mode }) => (mode === "empty" ? NO_AUTH : AUTH);

export const accountAnswers: Answers = {
  account_state: authView,
  account: authView,
  social_snapshot: ({ full }) =>
    full ? SOCIAL : { ...SOCIAL, friends: [], incoming: [], outgoing: [], online: 0 },
  social_count: ({ full }) => (full ? SOCIAL.online : 0),
  lookup_player: ({ args, full }) =>
    String(args.username) === "tidewalker"
      ? SOCIAL.incoming[0]
      : full
        ? { id: "7a1c0000-0000-4000-8000-0000000000aa", name: String(args.username) }
        : null,
  player_skin: () => null,
  lookup_skin: () => ({ url: colourCodedSkin("slim"), model: "slim" }),
  skin_png: ({ args }) => pngBytes(String((args.skin as { url: string }).url)),
  change_wardrobe: ({ args }) => {
    const change = args.change as {
      kind: string;
      id?: string | null;
      png?: number[];
      model?: "classic" | "slim";
    };
    if (change.kind === "skin" && change.png)
      profile.skin = {
        url: `data:image/png;base64,${btoa(String.fromCharCode(...change.png))}`,
        model: change.model ?? "classic",
      };
    if (change.kind === "cape")
      profile.capes = (profile.capes ?? []).map((cape) => ({
        ...cape,
        active: cape.id === change.id,
      }));
    return AUTH;
  },
};
