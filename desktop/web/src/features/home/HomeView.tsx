import { useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { isDesignPreview, useLauncher } from "../../store/provider";
import { Button } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { HomeAside } from "../friends/HomeAside";
import { useCreateDialog } from "../instance-actions/useCreateDialog";
import { InstanceMenuHost } from "../instance-actions/InstanceActionsMenu";
import { InstancesSection } from "./InstancesSection";
import { QuickPlaySection } from "./QuickPlaySection";

export function HomeView() {
  const navigate = useNavigate();
  const preview = isDesignPreview();
  const instances = useLauncher((data) => data.instances);
  const error = useLauncher((data) => data.error);
  const statusError = useLauncher((data) => data.statusError);
  const create = useCreateDialog();
  const [notice, setNotice] = useState<string | undefined>();
  const byId = useMemo(
    () => new Map(instances.map((instance) => [instance.id, instance])),
    [instances],
  );
  const open = (id: string) =>
    preview
      ? setNotice("Instance management is available for real instances in the desktop app.")
      : void navigate({ to: "/instances/$instanceId", params: { instanceId: id } });

  return (
    <div className="overview-layout">
      <InstanceMenuHost>
        <main className="overview-library">
          {error ? (
            <p role="alert" className="error">
              {error} Retrying automatically.
            </p>
          ) : null}
          {statusError ? (
            <p role="alert" className="error">
              Status unavailable: {statusError}
            </p>
          ) : null}
          <QuickPlaySection byId={byId} onOpen={open} onNotice={setNotice} />
          <InstancesSection byId={byId} onOpen={open} onCreate={create.open} />
        </main>
      </InstanceMenuHost>
      <HomeAside />
      {create.dialog}
      <DialogFrame
        open={notice !== undefined}
        title="Design preview"
        onClose={() => setNotice(undefined)}
      >
        <p>{notice}</p>
        <div className="actions">
          <Button variant="primary" onClick={() => setNotice(undefined)}>
            Done
          </Button>
        </div>
      </DialogFrame>
    </div>
  );
}
