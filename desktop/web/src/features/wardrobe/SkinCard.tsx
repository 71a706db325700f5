// A saved skin in the library: its thumbnail to preview it, and a menu to edit, replace,
// download or delete it. A menu action runs once the menu has closed, so that a dialog it opens
// takes the focus.
import { Menu } from "@base-ui/react/menu";
import { useRef } from "react";
import { IconButton } from "../../ui/controls";
import { ActionIcon, AssetIcon } from "../../ui/icons";
import { MenuPanel } from "../../ui/menus";
import { SkinThumbnail, type ThumbnailStudio } from "../skins/SkinThumbnail";
import type { SavedSkin } from "./skinLibrary";

export function SkinCard({
  skin,
  studio,
  equipped,
  shown,
  onPreview,
  onEdit,
  onReplace,
  onDownload,
  onDelete,
}: {
  skin: SavedSkin;
  studio: ThumbnailStudio;
  equipped: boolean;
  shown: boolean;
  onPreview: () => void;
  onEdit: () => void;
  onReplace: () => void;
  onDownload: () => void;
  onDelete: () => void;
}) {
  const chosen = useRef<(() => void) | undefined>(undefined);
  const pick = (action: () => void) => () => (chosen.current = action);
  return (
    <div className="wardrobe-skin-entry">
      <button
        type="button"
        className="wardrobe-skin-card"
        aria-label={equipped ? `${skin.name}, equipped` : `Preview ${skin.name}`}
        aria-pressed={shown}
        data-equipped={equipped ? "" : undefined}
        onClick={onPreview}
      >
        <SkinThumbnail skin={skin} name={skin.name} studio={studio} />
        <span className="wardrobe-skin-name">{skin.name}</span>
        <span className="wardrobe-skin-model">{skin.model === "slim" ? "Slim" : "Classic"}</span>
      </button>
      <div className="wardrobe-skin-tools">
        {equipped ? <ActionIcon name="check" className="wardrobe-check" /> : null}
        <Menu.Root
          onOpenChangeComplete={(open) => {
            if (open) return;
            const action = chosen.current;
            chosen.current = undefined;
            action?.();
          }}
        >
          <Menu.Trigger
            render={
              <IconButton
                className="wardrobe-skin-menu"
                aria-label={`More actions for ${skin.name}`}
              />
            }
          >
            <AssetIcon icon="iteration/imgMoreVert.svg" />
          </Menu.Trigger>
          <MenuPanel align="end" sideOffset={4} collisionPadding={8}>
            <Menu.Item className="menu-item" onClick={pick(onEdit)}>
              Edit…
            </Menu.Item>
            <Menu.Item className="menu-item" onClick={pick(onReplace)}>
              Replace…
            </Menu.Item>
            <Menu.Item className="menu-item" onClick={pick(onDownload)}>
              Download
            </Menu.Item>
            <Menu.Separator className="menu-separator" />
            <Menu.Item className="menu-item danger" onClick={pick(onDelete)}>
              Delete
            </Menu.Item>
          </MenuPanel>
        </Menu.Root>
      </div>
    </div>
  );
}
