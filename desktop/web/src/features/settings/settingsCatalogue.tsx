// The sections of the launcher settings: where each is listed, the words a search finds it by,
// its icon and its form.
import type { ReactNode } from "react";
import type { SettingsGroup } from "../../lib/settings";
import { ActionIcon, AssetIcon, type AssetKey } from "../../ui/icons";
import { AccountManagement } from "./AccountManagement";
import {
  JavaSection,
  LaunchSection,
  MemorySection,
  PrivacySection,
  StorageSection,
  UpdatesSection,
  WindowSection,
  type SectionProps,
} from "./SettingsSections";

interface SectionView {
  icon: AssetKey | "verify";
  render: (props: SectionProps) => ReactNode;
}

/** The sections this dialog shows, by id. */
export const SECTION_VIEWS: Record<string, SectionView> = {
  accounts: { icon: "settings/imgAccountCircle.svg", render: () => <AccountManagement /> },
  privacy: { icon: "verify", render: (props) => <PrivacySection {...props} /> },
  launch: { icon: "settings/imgRocketLaunch.svg", render: (props) => <LaunchSection {...props} /> },
  memory: { icon: "settings/imgMemory.svg", render: (props) => <MemorySection {...props} /> },
  window: { icon: "settings/imgRocketLaunch.svg", render: (props) => <WindowSection {...props} /> },
  java: {
    icon: "settings/imgLocalCafe.svg",
    render: (props) => <JavaSection key={props.javaKey} {...props} />,
  },
  storage: { icon: "settings/imgHardDrive.svg", render: (props) => <StorageSection {...props} /> },
  updates: {
    icon: "settings/imgBrowserUpdated.svg",
    render: (props) => <UpdatesSection {...props} />,
  },
};

export const GROUPS: SettingsGroup[] = [
  {
    title: "General",
    sections: [
      { id: "accounts", title: "Accounts", keywords: "microsoft sign in password" },
      { id: "privacy", title: "Privacy", keywords: "friends online invisible requests" },
      {
        id: "launch",
        title: "Launch",
        keywords: "keep open minimize close quit restore behavior exit",
      },
    ],
  },
  {
    title: "Instances",
    sections: [
      { id: "memory", title: "Memory", keywords: "ram allocation minimum maximum defaults" },
      {
        id: "window",
        title: "Game window",
        keywords: "resolution fullscreen width height defaults",
      },
      { id: "java", title: "Java", keywords: "runtime jvm arguments automatic custom executable" },
    ],
  },
  {
    title: "Storage",
    sections: [
      {
        id: "storage",
        title: "Storage & cleanup",
        keywords: "cache retention optimization shared disk usage space location",
      },
    ],
  },
  {
    title: "Updates",
    sections: [
      {
        id: "updates",
        title: "Updates",
        keywords:
          "current version channel stable preview development automatic download release notes",
      },
    ],
  },
];

export function SectionIcon({ icon }: { icon: SectionView["icon"] }) {
  return icon === "verify" ? <ActionIcon name="verify" /> : <AssetIcon icon={icon} />;
}
