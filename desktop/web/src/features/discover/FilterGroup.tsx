// A collapsible group of filters, open at first. Closed panels stay mounted but inert, so a
// group keeps its scroll and input state while it is folded away. Its chevron turns with motion
// only once the group has been toggled, so a page that opens with its groups open stays still.
import { Collapsible } from "@base-ui/react/collapsible";
import { useState, type ReactNode } from "react";

export function FilterGroup({ title, children }: { title: string; children: ReactNode }) {
  const [open, setOpen] = useState(true);
  const [interacted, setInteracted] = useState(false);
  return (
    <Collapsible.Root
      className="filter-group"
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        setInteracted(true);
      }}
      data-interacted={interacted ? "" : undefined}
      render={<section />}
    >
      <Collapsible.Trigger className="filter-group-toggle">{title}</Collapsible.Trigger>
      <Collapsible.Panel className="filter-group-panel" keepMounted inert={!open}>
        {children}
      </Collapsible.Panel>
    </Collapsible.Root>
  );
}
