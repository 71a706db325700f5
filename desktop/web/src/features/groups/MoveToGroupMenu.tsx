import { MenuPanel } from "../../ui/menus";
import { Menu } from "@base-ui/react/menu";
import { useNavigate } from "@tanstack/react-router";
import { UNGROUPED_ID } from "../../lib/groups";
import { useLauncher, useLauncherActions } from "../../store/provider";
import { ActionIcon, AssetIcon } from "../../ui/icons";

/** The "Move to group" submenu of the instance menus. */
export function MoveToGroupMenu({ instanceId }: { instanceId: string }) {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const groups = useLauncher((data) => data.groups);
  const current = groups.find((group) => group.instances.includes(instanceId))?.id ?? UNGROUPED_ID;
  const destinations = [
    ...groups.filter((group) => group.id !== UNGROUPED_ID),
    { id: UNGROUPED_ID, name: "Ungrouped" },
  ];
  return (
    <Menu.SubmenuRoot>
      <Menu.SubmenuTrigger className="menu-item">
        <ActionIcon name="folderInput" />
        Move to group
        <span className="group-menu-end">
          <AssetIcon icon="monochrome/forward.svg" size={12} />
        </span>
      </Menu.SubmenuTrigger>
      <MenuPanel
        sideOffset={4}
        alignOffset={-4}
        className="group-destinations"
        label="Move to group"
      >
        <Menu.RadioGroup
          value={current}
          onValueChange={(groupId: string) => launcher.moveToGroup(instanceId, groupId)}
        >
          {destinations.map((group) => (
            <Menu.RadioItem key={group.id} value={group.id} className="menu-item" closeOnClick>
              <span>{group.name}</span>
              <Menu.RadioItemIndicator className="group-menu-end">✓</Menu.RadioItemIndicator>
            </Menu.RadioItem>
          ))}
        </Menu.RadioGroup>
        <Menu.Separator className="menu-separator" />
        <Menu.Item
          className="menu-item"
          onClick={() => {
            launcher.setGroupEdit({ kind: "create", instanceId });
            void navigate({ to: "/", search: {} });
          }}
        >
          <ActionIcon name="folderPlus" />
          New group…
        </Menu.Item>
      </MenuPanel>
    </Menu.SubmenuRoot>
  );
}
