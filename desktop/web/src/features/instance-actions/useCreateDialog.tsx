// The new-instance dialog as a view holds it, with the control that opened it remembered so
// that focus goes back there when it closes.
import { useCallback, useRef, useState } from "react";
import { CreateInstanceDialog } from "./onDemand";

/** `open` shows the dialog for the control that asked; `dialog` is the element to render. */
export function useCreateDialog() {
  const [shown, setShown] = useState(false);
  const opener = useRef<HTMLElement | null>(null);
  const open = useCallback((from: HTMLElement) => {
    opener.current = from;
    setShown(true);
  }, []);
  const dialog = (
    <CreateInstanceDialog open={shown} opener={opener} onClose={() => setShown(false)} />
  );
  return { open, dialog };
}
