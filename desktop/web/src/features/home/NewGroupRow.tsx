import { useEffect, useRef, useState } from "react";
import { GROUP_NAME_LIMIT, newGroupNameError, type GroupEdit } from "../../lib/groups";
import { useLauncher, useLauncherActions } from "../../store/provider";
import { DesignAsset } from "../../ui/icons";

/** The inline row that names a new group, shaped like a group heading. */
export function NewGroupRow({
  edit,
  onReturnFocus,
}: {
  edit: GroupEdit;
  onReturnFocus: () => void;
}) {
  const launcher = useLauncherActions();
  const groups = useLauncher((data) => data.groups);
  const [name, setName] = useState("");
  const [error, setError] = useState<string | undefined>();
  const field = useRef<HTMLInputElement>(null);
  const pressing = useRef(false);
  const cancel = () => launcher.setGroupEdit(undefined);
  useEffect(() => {
    // The row may be shown inside a folded section: it takes focus once, when it can.
    const input = field.current;
    let focused = false;
    const focusWhenShown = () => {
      if (focused || !input || input.getClientRects().length === 0 || input.closest("[inert]"))
        return;
      focused = true;
      input.focus({ preventScroll: true });
      input.scrollIntoView?.({ block: "nearest" });
      sizes?.disconnect();
    };
    const sizes =
      typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(focusWhenShown);
    focusWhenShown();
    if (input && !focused) {
      sizes?.observe(input);
      const folded = input.closest("[inert]");
      if (folded) sizes?.observe(folded);
    }
    const down = () => (pressing.current = true);
    const up = () => {
      pressing.current = false;
      setTimeout(() => {
        if (document.activeElement !== field.current) cancel();
      });
    };
    document.addEventListener("pointerdown", down, true);
    document.addEventListener("pointerup", up, true);
    document.addEventListener("pointercancel", up, true);
    return () => {
      document.removeEventListener("pointerdown", down, true);
      document.removeEventListener("pointerup", up, true);
      document.removeEventListener("pointercancel", up, true);
      sizes?.disconnect();
    };
    // Installed once for the row's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return (
    <form
      className="overview-groups new-group-row"
      onSubmit={(event) => {
        event.preventDefault();
        const refused = newGroupNameError(groups, name);
        if (refused) return setError(refused);
        if (launcher.finishGroupEdit(edit, name)) {
          cancel();
          onReturnFocus();
        }
      }}
    >
      <div className="overview-group">
        <div className="overview-section-heading">
          <span className="section-toggle new-group-title">
            <DesignAsset name="imgKeyboardArrowDown2.svg" />
            <span className="new-group-name">
              <span aria-hidden="true">{name || "Group name"}</span>
              <input
                ref={field}
                aria-label="Group name"
                placeholder="Group name"
                maxLength={GROUP_NAME_LIMIT}
                value={name}
                aria-invalid={error ? true : undefined}
                aria-describedby={error ? "group-name-error" : undefined}
                onChange={(event) => {
                  setName(event.target.value);
                  setError(undefined);
                }}
                onBlur={() => !pressing.current && cancel()}
                onKeyDown={(event) => {
                  if (event.key === "Escape") {
                    event.stopPropagation();
                    cancel();
                    onReturnFocus();
                  }
                }}
              />
            </span>
          </span>
          <span className="group-rule" aria-hidden="true" />
        </div>
        {error ? (
          <p id="group-name-error" role="alert" className="error">
            {error}
          </p>
        ) : null}
      </div>
    </form>
  );
}
