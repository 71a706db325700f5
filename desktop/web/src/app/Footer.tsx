// The footer of the window: players online, the device's connection, and where a hovered link
// leads.
import { useEffect, useState } from "react";
import { useLauncher } from "../store/provider";
import { CrossfadeText } from "../ui/display";
import { DesignAsset } from "../ui/icons";
import { LinkPreviewStrip } from "./LinkPreviewStrip";

function useOnline(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    const update = () => setOnline(navigator.onLine);
    window.addEventListener("online", update);
    window.addEventListener("offline", update);
    return () => {
      window.removeEventListener("online", update);
      window.removeEventListener("offline", update);
    };
  }, []);
  return online;
}

export function Footer() {
  const players = useLauncher((data) => data.playersOnline);
  const online = useOnline();
  const count = players === null ? "—" : new Intl.NumberFormat().format(players);
  return (
    <footer className="launcher-footer" data-drag-region>
      <span className="footer-online" title="Signed-in players online in Project Orvane">
        <DesignAsset name="imgEllipse3.svg" className="footer-online-dot" />
        <span className="footer-online-label">
          <CrossfadeText value={count} />
        </span>
        {" Online"}
      </span>
      <span className="footer-connection" title="Device network connection" data-connected={online}>
        <DesignAsset name="imgAndroidWifi3Bar.svg" />
        {online ? "Connected" : "Offline"}
      </span>
      <LinkPreviewStrip />
    </footer>
  );
}
