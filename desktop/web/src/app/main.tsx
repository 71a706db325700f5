// The page's entry: the document's start-up screen is drawn before the interface's script is read,
// so that the work of the page's first frame runs beside the reading of that script instead of
// after it. The styles come first: the start-up screen is drawn with them.
import "@fontsource-variable/inter/wght.css";
import "../styles/index.css";

let started = false;
function startInterface() {
  if (started) return;
  started = true;
  void import("./interface");
}

requestAnimationFrame(startInterface);
// A hidden page draws no frame: the interface starts at once there.
if (document.visibilityState === "hidden") startInterface();
else document.addEventListener("visibilitychange", startInterface, { once: true });
