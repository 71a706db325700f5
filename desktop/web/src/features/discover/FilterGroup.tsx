// A collapsible group of filters, open at first. Closed panels stay mounted but inert, so a
// group keeps its scroll and input state while it is folded away.
import { Collapsible } from "@base-ui/react/collapsible";
import { useState, type ReactNode } from "react";

export function FilterGroup({ title, children }: { title: string; children: ReactNode }) {
  const [open, setOpen] = useState(true);
  return (
    <Collapsible.Root
      className="filter-group"
      open={open}
      onOpenChange={setOpen}
      render={<section />}
    >
      <Collapsible.Trigger className="filter-group-toggle">{title}</Collapsible.Trigger>
      <Collapsible.Panel className="filter-group-panel" keepMounted inert={!open}>
        {children}
      </Collapsible.Panel>
    </Collapsible.Root>
  );
}
