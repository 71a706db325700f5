import { MenuPanel, pointAnchor } from "../../ui/menus";
import { Menu } from "@base-ui/react/menu";
import {
  createContext,
  useContext,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Instance } from "../../bridge/records";
import { instanceMenuBusy } from "../../lib/launch";
import { workingJobOf } from "../../store/jobs";
import { useLauncher, useLauncherActions } from "../../store/provider";
import { errorToast } from "../../ui/feedback";
import { notePlace } from "../../ui/focus";
import { ActionIcon, DesignAsset } from "../../ui/icons";
import { MoveToGroupMenu } from "../groups/MoveToGroupMenu";
import { useLaunchDeps } from "../launch/LaunchButton";
import { menuPlayClick } from "../launch/launchAction";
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
  const native = useLauncher((data) => data.native);
  const deps = useLaunchDeps();
  return () =>
    menuPlayClick(deps, {
      instance,
      ...(recent ? { recent } : {}),
      disabled: !native || busy,
      needsSignIn: () => {
        const auth = launcher.auth.store.get();
        return !auth.session?.account && !auth.restoring && !auth.switching;
      },
    });
}

/** Whether the instance's menu entries that change it are locked: it runs or is being worked on. */
function useInstanceBusy(id: string): boolean {
  const phase = useLauncher((data) => data.statuses.get(id)?.phase);
  const working = useLauncher((data) => workingJobOf(data.jobs, id) !== undefined);
  return instanceMenuBusy(phase, working);
}

/** What one tile or card gives its menus. */
interface MenuTarget {
  instance: Instance | undefined;
  groupInstanceId?: string;
  recent?: string;
  onManage: () => void;
}

/** The menus' shared parts: every tile and card of a view opens the same two menus and the same
 * delete dialog, which mount their entries only while open. */
interface MenuHost {
  more: Menu.Handle<string>;
  targets: Map<string, MenuTarget>;
  openContext: (key: string, x: number, y: number) => void;
}

const MenuHostContext = createContext<MenuHost | undefined>(undefined);

function MenuItems({ target, onDelete }: { target: MenuTarget; onDelete: () => void }) {
  const { instance, groupInstanceId, recent, onManage } = target;
  const native = useLauncher((data) => data.native);
  const busy = useInstanceBusy(instance?.id ?? groupInstanceId ?? "");
  const play = usePlayEntry(instance, recent, busy);
  return (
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
        onClick={onDelete}
      >
        <ActionIcon name="delete" />
        Delete
      </Menu.Item>
    </>
  );
}

/** A zero-size anchor at the point where the context menu was asked for. */
/** Holds the instance menus of the tiles and cards inside it (right-click menu, more-actions
 * menu and delete dialog). */
export function InstanceMenuHost({ children }: { children: ReactNode }) {
  const launcher = useLauncherActions();
  const [more] = useState(() => Menu.createHandle<string>());
  const [targets] = useState(() => new Map<string, MenuTarget>());
  const [context, setContext] = useState<{ key: string; x: number; y: number; open: boolean }>();
  // `place` is where the tile's control that held focus when its menu opened stood, noted
  // while the tile is still shown.
  const [deleting, setDeleting] = useState<{
    instance: Instance;
    open: boolean;
    place: ReturnType<typeof notePlace>;
  }>();
  const deleteRequested = useRef<Instance | undefined>(undefined);
  const menuOpener = useRef<Element | null>(null);
  const noteOpener = (open: boolean) => {
    if (open) menuOpener.current = document.activeElement;
  };
  const locked = useInstanceBusy(deleting?.instance.id ?? "");
  const host = useMemo<MenuHost>(
    () => ({ more, targets, openContext: (key, x, y) => setContext({ key, x, y, open: true }) }),
    [more, targets],
  );
  // The delete dialog opens once the menu has closed, so that focus does not return to the menu's
  // trigger after it.
  const afterClose = (open: boolean) => {
    const instance = deleteRequested.current;
    if (open || !instance) return;
    deleteRequested.current = undefined;
    setDeleting({
      instance,
      open: true,
      place: notePlace(menuOpener.current, ".instance-context-target"),
    });
  };
  const items = (key: string | undefined) => {
    const target = key === undefined ? undefined : targets.get(key);
    return target ? (
      <MenuItems target={target} onDelete={() => (deleteRequested.current = target.instance)} />
    ) : null;
  };
  const contextTarget = context ? targets.get(context.key) : undefined;
  return (
    <MenuHostContext.Provider value={host}>
      {children}
      <Menu.Root handle={more} onOpenChange={noteOpener} onOpenChangeComplete={afterClose}>
        {({ payload }) => (
          <MenuPanel align="end" sideOffset={4}>
            {items(payload)}
          </MenuPanel>
        )}
      </Menu.Root>
      <Menu.Root
        open={context?.open === true && contextTarget !== undefined}
        onOpenChange={(open) => {
          noteOpener(open);
          if (!open) setContext((held) => held && { ...held, open: false });
        }}
        onOpenChangeComplete={afterClose}
      >
        <Menu.Portal>
          <Menu.Positioner
            className="instance-menu-positioner"
            anchor={context ? pointAnchor(context.x, context.y) : undefined}
            side="bottom"
            align="start"
            sideOffset={4}
            collisionPadding={8}
          >
            <Menu.Popup className="instance-context-menu">{items(context?.key)}</Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.Root>
      {deleting ? (
        <DeleteInstanceDialog
          instance={deleting.instance}
          open={deleting.open}
          locked={locked}
          onClose={() => setDeleting({ ...deleting, open: false })}
          onDeleted={() => void launcher.refresh().then(deleting.place.restore)}
        />
      ) : null}
    </MenuHostContext.Provider>
  );
}

/** The right-click menu and more-actions button of a home tile or Quick Play card, inside an
 * `InstanceMenuHost`. */
export function InstanceActionsMenu({
  instance,
  groupInstanceId,
  recent,
  onManage,
  name,
  triggerClassName,
  children,
}: MenuTarget & {
  name: string;
  triggerClassName: string;
  children: (trigger: ReactNode) => ReactNode;
}) {
  const host = useContext(MenuHostContext);
  if (!host) throw new Error("InstanceMenuHost is missing");
  const key = useId();
  // The open menus read the latest of what this tile shows.
  useLayoutEffect(() => {
    host.targets.set(key, {
      instance,
      onManage,
      ...(groupInstanceId ? { groupInstanceId } : {}),
      ...(recent ? { recent } : {}),
    });
  });
  useLayoutEffect(() => () => void host.targets.delete(key), [host, key]);
  const trigger = (
    <Menu.Trigger
      handle={host.more}
      payload={key}
      className={triggerClassName}
      aria-label={`More actions for ${name}`}
    >
      <DesignAsset name="imgMoreVert.svg" />
    </Menu.Trigger>
  );
  return (
    <div
      className="instance-context-target"
      onPointerDownCapture={(event) => {
        const secondary =
          event.button !== 0 ||
          (event.ctrlKey && event.pointerType === "mouse" && navigator.userAgent.includes("Mac"));
        if (secondary) event.currentTarget.setAttribute("data-secondary-press", "");
        else event.currentTarget.removeAttribute("data-secondary-press");
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        // From the keyboard the event has no pointer position: open it over the tile instead.
        const keyboard = event.clientX === 0 && event.clientY === 0;
        const place = keyboard
          ? (event.target as Element).getBoundingClientRect()
          : new DOMRect(event.clientX, event.clientY, 0, 0);
        host.openContext(key, place.left + place.width / 2, place.top + place.height / 2);
      }}
    >
      {children(trigger)}
    </div>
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
