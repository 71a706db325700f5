import { Dialog } from "@base-ui/react/dialog";
import { isNative } from "../../bridge/wire";
import { type Origin } from "../../store/auth";
import { useAuth, useLauncherActions } from "../../store/provider";
import { Button } from "../../ui/controls";
import { closingGuard } from "../../ui/dialogs";

/** Accompanies an interactive Microsoft sign-in begun from `origin`. */
export function AddAccountDialog({ origin }: { origin: Origin }) {
  const auth = useLauncherActions().auth;
  const { open, retrying, busy, error } = useAuth((data) => ({
    open: data.adding === origin,
    retrying: data.retryingLogin,
    busy: data.running !== undefined,
    error: data.error,
  }));
  const status = retrying
    ? "Couldn’t connect. Retrying sign-in…"
    : busy
      ? "Complete sign-in in the Microsoft window."
      : "";
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && void auth.cancelSignIn()}>
      <Dialog.Portal keepMounted>
        <Dialog.Backdrop className="account-dialog-backdrop" />
        <Dialog.Popup className="account-dialog" {...closingGuard(open)}>
          <div className="account-dialog-heading">
            <Dialog.Title>Add a Minecraft account</Dialog.Title>
            <Dialog.Close className="account-dialog-close" aria-label="Cancel adding account">
              ×
            </Dialog.Close>
          </div>
          <Dialog.Description>
            Sign in with Microsoft to add an account that owns Minecraft Java Edition.
          </Dialog.Description>
          <p className="account-dialog-status" role="status">
            {status}
          </p>
          {error ? (
            <p className="error" role="alert">
              {error}
            </p>
          ) : null}
          {!busy && isNative() ? (
            <div className="actions">
              <Button variant="primary" onClick={() => auth.begin(origin)}>
                Try again
              </Button>
            </div>
          ) : null}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
