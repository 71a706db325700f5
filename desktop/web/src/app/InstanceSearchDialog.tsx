import { useNavigate, useLocation } from "@tanstack/react-router";
import { useEffect, useState } from "react";
import { Button } from "../ui/controls";
import { DialogFrame } from "../ui/dialogs";

/** Searches the library from anywhere: the home view opens with the query in its address. */
export function InstanceSearchDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const navigate = useNavigate();
  const location = useLocation();
  const homeQuery =
    location.pathname === "/" ? String((location.search as { q?: string }).q ?? "") : undefined;
  const [text, setText] = useState("");
  useEffect(() => {
    if (open && homeQuery !== undefined) setText(homeQuery);
  }, [open, homeQuery]);
  return (
    <DialogFrame open={open} title="Search instances" onClose={onClose}>
      <form
        className="instance-search-form"
        onSubmit={(event) => {
          event.preventDefault();
          const q = text.trim();
          void navigate({ to: "/", search: q ? { q } : {} });
          onClose();
        }}
      >
        <input
          aria-label="Search your instances"
          placeholder="Name, version, or loader"
          value={text}
          autoFocus
          onChange={(event) => setText(event.target.value)}
        />
        <Button variant="primary" type="submit">
          Search
        </Button>
      </form>
    </DialogFrame>
  );
}
