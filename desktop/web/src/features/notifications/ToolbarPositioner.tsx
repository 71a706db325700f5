import { Popover } from "@base-ui/react/popover";
import type { ComponentProps } from "react";

/** Where the toolbar's popups open: under their button, lined up with its end. */
export function ToolbarPositioner(props: ComponentProps<typeof Popover.Positioner>) {
  return (
    <Popover.Positioner
      className="notification-positioner"
      side="bottom"
      align="end"
      sideOffset={8}
      collisionPadding={8}
      {...props}
    />
  );
}
