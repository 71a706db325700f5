import { AlertDialog } from "@base-ui/react/alert-dialog";
import { Dialog } from "@base-ui/react/dialog";
import type { ReactNode, RefObject, SyntheticEvent } from "react";
import { Button } from "./controls";
import { WrappingTitle } from "./text";

const refuse = (event: SyntheticEvent) => {
  event.preventDefault();
  event.stopPropagation();
};

/**
 * What a popup is given while it closes. It fades out where the pointer still is, and a press
 * that lands on it then is the second press of an action already taken: a closing popup takes
 * no input, from the pointer or the keyboard.
 */
export function closingGuard(open: boolean) {
  return open
    ? {}
    : {
        inert: true,
        onClickCapture: refuse,
        onSubmitCapture: refuse,
        onKeyDownCapture: refuse,
        onPointerDownCapture: refuse,
      };
}

/**
 * A modal dialog with a heading and a close button. Every request to close calls `onClose`,
 * which normally sets the view's `open` to false; a handler that answers false (a busy view)
 * refuses the close. From then on until it has gone the dialog takes no input.
 */
export function DialogFrame({
  open,
  title,
  onClose,
  onClosed,
  initialFocus,
  finalFocus,
  className,
  children,
}: {
  open: boolean;
  title: ReactNode;
  /** Asked for every close: Escape, a press outside, the close button. False refuses it. */
  onClose: () => unknown;
  onClosed?: () => void;
  initialFocus?: RefObject<HTMLElement | null>;
  /** Where focus goes once the dialog closes: an element, or false to leave it to the view. */
  finalFocus?: () => HTMLElement | false | null | undefined;
  className?: string;
  children: ReactNode;
}) {
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next, details) => {
        if (!next && onClose() === false) details.cancel();
      }}
      onOpenChangeComplete={(next) => {
        if (!next) onClosed?.();
      }}
    >
      <Dialog.Portal>
        {/* Rendered also over a dialog this one opens from, which it covers. */}
        <Dialog.Backdrop className="dialog-backdrop" forceRender />
        <Dialog.Popup
          className={`dialog ${className ?? ""}`}
          initialFocus={initialFocus}
          {...(finalFocus ? { finalFocus: () => finalFocus() ?? true } : {})}
          {...closingGuard(open)}
        >
          <header className="dialog-heading">
            <Dialog.Title>
              <WrappingTitle title={title} />
            </Dialog.Title>
            <Dialog.Close className="icon-button close-button" aria-label="Close dialog">
              ×
            </Dialog.Close>
          </header>
          {children}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** A confirmation above every other dialog; the harmless action takes the first focus. */
export function ConfirmDialog({
  open,
  title,
  description,
  cancelLabel = "Keep editing",
  confirmLabel = "Discard changes",
  onCancel,
  onConfirm,
  onClosed,
  busy = false,
}: {
  open: boolean;
  title: ReactNode;
  description: ReactNode;
  cancelLabel?: string;
  confirmLabel?: string;
  onCancel: () => void;
  onConfirm: () => void;
  onClosed?: () => void;
  busy?: boolean;
}) {
  return (
    <AlertDialog.Root
      open={open}
      onOpenChange={(next) => {
        if (!next && !busy) onCancel();
      }}
      onOpenChangeComplete={(next) => {
        if (!next) onClosed?.();
      }}
    >
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className="dialog-backdrop confirm-backdrop" forceRender />
        <AlertDialog.Popup className="dialog confirm-alert" {...closingGuard(open)}>
          <header className="dialog-heading">
            <AlertDialog.Title>
              <WrappingTitle title={title} />
            </AlertDialog.Title>
          </header>
          <AlertDialog.Description>{description}</AlertDialog.Description>
          <div className="actions">
            <Button disabled={busy} onClick={onCancel} autoFocus>
              {cancelLabel}
            </Button>
            <Button className="danger-button" disabled={busy} onClick={onConfirm}>
              {confirmLabel}
            </Button>
          </div>
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
