import { MenuPanel } from "../../ui/menus";
import { ContextMenu } from "@base-ui/react/context-menu";
import { Menu } from "@base-ui/react/menu";
import { useRef, useState, type ReactNode } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Instance } from "../../bridge/records";
import { useOpenSettings } from "../../app/settingsContext";
import { instanceMenuBusy } from "../../lib/launch";
import { useLauncher, useLauncherActions } from "../../store/provider";
import { errorToast } from "../../ui/feedback";
import { ActionIcon, DesignAsset } from "../../ui/icons";
import { MoveToGroupMenu } from "../groups/MoveToGroupMenu";
import { DeleteInstanceDialog } from "./DeleteInstanceDialog";

export const openFolder = (id: string) =>
  commands
    .openInstanceFolder(id)
    .catch((error: unknown) => errorToast("Couldn’t open folder", errorText(error)));

export const copyPath = (path: string) =>
  navigator.clipboard
    .writeText(path)
    .catch((error: unknown) => errorToast("Couldn’t copy path", errorText(error)));

/** The Play entry of the menus: starts only, never stops, without before-launch hook. */
function usePlayEntry(instance: Instance | undefined, recent: string | undefined, busy: boolean) {
  const launcher = useLauncherActions();
  const openSettings = useOpenSettings();
  const native = useLauncher((data) => data.native);
  return async () => {
    const clickedAt = Date.now();
    if (!instance || !native || busy) return;
    if (!(await launcher.auth.waitForSwitch())) return;
    const auth = launcher.auth.store.get();
    if (!auth.session?.account && !auth.restoring && !auth.switching) return openSettings();
    await launcher.runJob(
      "launch",
      `launch:${instance.id}`,
      instance.name,
      async () => {
        try {
          await commands.prepare({
            id: instance.id,
            launch: true,
            ...(recent ? { recent } : {}),
            clickedAt,
          });
        } finally {
          window.dispatchEvent(new Event("orvane-account-changed"));
        }
        return 0;
      },
      instance.id,
      { success: "Minecraft launched.", failureTitle: `Couldn’t launch ${instance.name}` },
    );
  };
}

/** The right-click menu and more-actions button of a home tile or Quick Play card. */
export function InstanceActionsMenu({
  instance,
  groupInstanceId,
  recent,
  onManage,
  name,
  triggerClassName,
  children,
}: {
  instance: Instance | undefined;
  groupInstanceId?: string;
  recent?: string;
  onManage: () => void;
  name: string;
  triggerClassName: string;
  children: (trigger: ReactNode) => ReactNode;
}) {
  const launcher = useLauncherActions();
  const native = useLauncher((data) => data.native);
  const id = instance?.id ?? groupInstanceId ?? "";
  const phase = useLauncher((data) => data.statuses.get(id)?.phase);
  const working = useLauncher((data) =>
    data.jobs.some((job) => job.instanceId === id && job.state === "working"),
  );
  const busy = instanceMenuBusy(phase, working);
  const play = usePlayEntry(instance, recent, busy);
  const deleteRequested = useRef(false);
  const [deleting, setDeleting] = useState(false);
  const afterClose = (open: boolean) => {
    if (open || !deleteRequested.current) return;
    deleteRequested.current = false;
    setDeleting(true);
  };
  const items = (
    <>
      <Menu.Item
        className="menu-item"
        disabled={!instance || !native || busy}
        onClick={() => void play()}
      >
        <ActionIcon name="play" />
        Play
      </Menu.Item>
      <Menu.Item className="menu-item" onClick={onManage}>
        <ActionIcon name="settings" />
        Manage Instance
      </Menu.Item>
      {groupInstanceId ? <MoveToGroupMenu instanceId={groupInstanceId} /> : null}
      <Menu.Item
        className="menu-item"
        disabled={!instance || !native}
        onClick={() => instance && void openFolder(instance.id)}
      >
        <ActionIcon name="folder" />
        Open Folder
      </Menu.Item>
      <Menu.Item
        className="menu-item"
        disabled={!instance}
        onClick={() => instance && void copyPath(instance.directory)}
      >
        <ActionIcon name="copy" />
        Copy Path
      </Menu.Item>
      <Menu.Separator className="menu-separator" />
      <Menu.Item
        className="menu-item danger-menu-item"
        disabled={!instance || !native || busy}
        onClick={() => (deleteRequested.current = true)}
      >
        <ActionIcon name="delete" />
        Delete
      </Menu.Item>
    </>
  );
  const trigger = (
    <Menu.Root onOpenChangeComplete={afterClose}>
      <Menu.Trigger className={triggerClassName} aria-label={`More actions for ${name}`}>
        <DesignAsset name="imgMoreVert.svg" />
      </Menu.Trigger>
      <MenuPanel align="end" sideOffset={4}>
        {items}
      </MenuPanel>
    </Menu.Root>
  );
  return (
    <>
      <ContextMenu.Root onOpenChangeComplete={afterClose}>
        <ContextMenu.Trigger
          className="instance-context-target"
          onPointerDownCapture={(event) => {
            const secondary =
              event.button !== 0 ||
              (event.ctrlKey &&
                event.pointerType === "mouse" &&
                navigator.userAgent.includes("Mac"));
            if (secondary) event.currentTarget.setAttribute("data-secondary-press", "");
            else event.currentTarget.removeAttribute("data-secondary-press");
          }}
        >
          {children(trigger)}
        </ContextMenu.Trigger>
        <ContextMenu.Portal>
          <ContextMenu.Positioner
            className="instance-menu-positioner"
            sideOffset={4}
            collisionPadding={8}
          >
            <ContextMenu.Popup className="instance-context-menu">{items}</ContextMenu.Popup>
          </ContextMenu.Positioner>
        </ContextMenu.Portal>
      </ContextMenu.Root>
      {instance ? (
        <DeleteInstanceDialog
          instance={instance}
          open={deleting}
          locked={busy}
          onClose={() => setDeleting(false)}
          onDeleted={() => void launcher.refresh()}
        />
      ) : null}
    </>
  );
}

/** The more-actions button of the instance page. */
export function InstanceMoreMenu({
  instanceId,
  extraItems,
  removeLabel,
  removeDisabled,
  onRemove,
}: {
  instanceId: string;
  extraItems: ReactNode;
  removeLabel: string;
  removeDisabled: boolean;
  onRemove: () => void;
}) {
  const removeRequested = useRef(false);
  return (
    <Menu.Root
      onOpenChangeComplete={(open) => {
        if (open || !removeRequested.current) return;
        removeRequested.current = false;
        onRemove();
      }}
    >
      <Menu.Trigger className="icon-button instance-more" aria-label="More instance actions">
        <DesignAsset name="imgMoreVert.svg" />
      </Menu.Trigger>
      <MenuPanel align="end">
        {extraItems}
        <MoveToGroupMenu instanceId={instanceId} />
        <Menu.Separator className="menu-separator" />
        <Menu.Item
          className="menu-item danger-menu-item"
          disabled={removeDisabled}
          onClick={() => (removeRequested.current = true)}
        >
          <ActionIcon name="delete" />
          {removeLabel}
        </Menu.Item>
      </MenuPanel>
    </Menu.Root>
  );
}
