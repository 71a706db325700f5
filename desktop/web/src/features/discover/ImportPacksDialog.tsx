import { useNavigate } from "@tanstack/react-router";
import { useLauncherActions } from "../../store/provider";
import { Button } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";

const fileName = (path: string) => path.split(/[\\/]/).at(-1) ?? "";

/** Installs each chosen modpack archive as a new instance, then opens the first. */
export function ImportPacksDialog({
  open,
  paths,
  onClose,
}: {
  open: boolean;
  paths: string[];
  onClose: () => void;
}) {
  const launcher = useLauncherActions();
  const routerNavigate = useNavigate();
  const importAll = () => {
    const ids = paths.map((path) =>
      launcher.packs.start({ source: { local: path }, title: fileName(path) || "Local pack" }),
    );
    onClose();
    if (ids[0])
      void routerNavigate({ to: "/instances/$instanceId", params: { instanceId: ids[0] } });
  };
  return (
    <DialogFrame open={open} title="Import modpacks" onClose={onClose}>
      <ul className="import-pack-list">
        {paths.map((path) => (
          <li key={path}>{fileName(path)}</li>
        ))}
      </ul>
      <div className="actions">
        <Button className="secondary" onClick={onClose}>
          Cancel
        </Button>
        <Button className="primary" disabled={paths.length === 0} onClick={importAll}>
          Import modpacks
        </Button>
      </div>
    </DialogFrame>
  );
}
