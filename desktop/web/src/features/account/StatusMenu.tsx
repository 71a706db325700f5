import { Menu } from "@base-ui/react/menu";
import type { Availability } from "../../bridge/records";
import { errorText } from "../../bridge/errors";
import type { useSocial } from "../../store/provider";
import { errorToast } from "../../ui/feedback";
import { AssetIcon } from "../../ui/icons";
import { AVAILABILITIES, AVAILABILITY_LABELS, shownAvailability, statusLabel } from "./presence";

/** The nameplate's submenu that shows and sets the player's friends presence. */
export function StatusMenu({
  social,
  blocked,
}: {
  social: ReturnType<typeof useSocial>;
  blocked: boolean;
}) {
  const reported = social.data?.availability ?? undefined;
  const choose = (status: Availability) => {
    if (status === reported) return;
    social
      .change({ type: "set_availability", status })
      .catch((failure: unknown) => errorToast("Couldn’t change your status", errorText(failure)));
  };
  return (
    <>
      <Menu.SubmenuRoot>
        <Menu.SubmenuTrigger className="account-menu-item nameplate-status-trigger">
          <span className="profile-presence" data-availability={shownAvailability(social)} />
          <span className="nameplate-status-label">{statusLabel(social)}</span>
          <AssetIcon icon="monochrome/forward.svg" size={12} />
        </Menu.SubmenuTrigger>
        <Menu.Portal>
          <Menu.Positioner
            className="account-menu-positioner"
            sideOffset={4}
            alignOffset={-4}
            collisionPadding={8}
          >
            <Menu.Popup className="account-menu nameplate-menu" aria-label="Status">
              <Menu.RadioGroup
                value={reported ?? ""}
                onValueChange={(status: Availability) => choose(status)}
              >
                {AVAILABILITIES.map((status) => (
                  <Menu.RadioItem
                    key={status}
                    value={status}
                    className="account-menu-item nameplate-status-option"
                    disabled={!reported || social.busy || blocked}
                    closeOnClick
                  >
                    <span className="profile-presence" data-availability={status} />
                    <span className="nameplate-status-label">{AVAILABILITY_LABELS[status]}</span>
                    <Menu.RadioItemIndicator className="account-selected">
                      ✓
                    </Menu.RadioItemIndicator>
                  </Menu.RadioItem>
                ))}
              </Menu.RadioGroup>
            </Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.SubmenuRoot>
      {social.data && !reported ? (
        <p className="account-menu-empty">Status changes need the updated Friends service.</p>
      ) : null}
    </>
  );
}
