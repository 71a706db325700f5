import { Menu } from "@base-ui/react/menu";
import type { Instance } from "../../bridge/records";
import { ActionIcon } from "../../ui/icons";
import { copyPath, InstanceMoreMenu, openFolder } from "../instance-actions/InstanceActionsMenu";
import { packVersionChangeable } from "../packs/PackVersion";
import type { PackControls } from "./InstanceHeading";

/** The more-actions menu of an instance page: the modpack's actions, its folder and its removal. */
export function InstancePageMenu({
  instance,
  native,
  locked,
  pack,
  onDelete,
}: {
  instance: Instance;
  native: boolean;
  /** Whether the instance is busy or its game runs. */
  locked: boolean;
  pack: PackControls;
  onDelete: () => void;
}) {
  return (
    <InstanceMoreMenu
      instanceId={instance.id}
      removeLabel="Delete instance…"
      removeDisabled={locked}
      onRemove={onDelete}
      extraItems={
        <>
          {packVersionChangeable(instance.pack) ? (
            <Menu.Item
              className="menu-item"
              disabled={pack.changeDisabled}
              onClick={pack.onChangeVersion}
            >
              <ActionIcon name="history" />
              Change modpack version…
            </Menu.Item>
          ) : null}
          {instance.pack ? (
            <Menu.Item className="menu-item" disabled={!pack.onUnlink} onClick={pack.onUnlink}>
              <ActionIcon name="unlink" />
              Unlink modpack…
            </Menu.Item>
          ) : null}
          <Menu.Item
            className="menu-item"
            disabled={!native}
            onClick={() => void openFolder(instance.id)}
          >
            <ActionIcon name="folder" />
            Open folder
          </Menu.Item>
          <Menu.Item className="menu-item" onClick={() => void copyPath(instance.directory)}>
            <ActionIcon name="copy" />
            Copy path
          </Menu.Item>
        </>
      }
    />
  );
}
