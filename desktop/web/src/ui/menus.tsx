import { Menu } from "@base-ui/react/menu";
import type { ComponentProps, ReactNode } from "react";

type Placement = Pick<
  ComponentProps<typeof Menu.Positioner>,
  "align" | "alignOffset" | "side" | "sideOffset" | "collisionPadding"
>;

/** An anchor at a point of the window, for a menu opened where the pointer was. */
export const pointAnchor = (x: number, y: number) => ({
  getBoundingClientRect: () => DOMRect.fromRect({ x, y, width: 0, height: 0 }),
});

/** The floating panel of a launcher menu: positioned beside its trigger, in the menu style. */
export function MenuPanel({
  className,
  label,
  children,
  sideOffset = 6,
  collisionPadding = 8,
  ...placement
}: Placement & { className?: string; label?: string; children: ReactNode }) {
  return (
    <Menu.Portal>
      <Menu.Positioner
        className="instance-menu-positioner"
        sideOffset={sideOffset}
        collisionPadding={collisionPadding}
        {...placement}
      >
        <Menu.Popup
          className={className ? `instance-context-menu ${className}` : "instance-context-menu"}
          aria-label={label}
        >
          {children}
        </Menu.Popup>
      </Menu.Positioner>
    </Menu.Portal>
  );
}
