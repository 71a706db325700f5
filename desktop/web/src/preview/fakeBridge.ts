// A stand-in for the native side in a plain browser: ?preview=full, empty or failing runs the
// real interface against sample answers, so that every view can be seen in every state.
import type { PackProgress } from "../bridge/records";
import { accountAnswers, dressProfile } from "./accountSamples";
import type { Answers, Mode } from "./builders";
import { catalogueAnswers } from "./catalogueSamples";
import { contentAnswers, packStep } from "./contentSamples";
import { launcherAnswers } from "./launcherSamples";

const runningPacks = new Map<string, (progress: PackProgress) => void>();

const ANSWERS: Answers = {
  ...launcherAnswers,
  ...accountAnswers,
  ...contentAnswers,
  ...catalogueAnswers,
};

function answer(mode: Mode, name: string, args: Record<string, unknown>): unknown {
  if (mode === "failing" && name !== "account_state")
    throw "Couldn’t reach the launcher service: connection refused";
  const reply = ANSWERS[name];
  return reply ? reply({ args, full: mode === "full", mode }) : null;
}

export function installPreviewBridge(preview: string | null): void {
  if (preview !== "full" && preview !== "empty" && preview !== "failing") return;
  if (window.__ORVANE__) return;
  if (preview === "full") dressProfile(new URLSearchParams(window.location.search).get("skin"));
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  // A sign-in lasts until it is cancelled, as if the player never finished it in the Microsoft
  // window, so that the add-account dialog can be seen while it waits.
  let signIn: ((value: null) => void) | undefined;
  window.__ORVANE__ = {
    invoke: (name, args) =>
      new Promise((resolve, reject) => {
        if (name === "begin_sign_in" && preview !== "failing") {
          signIn?.(null);
          signIn = resolve;
          return;
        }
        if (name === "install_pack" && preview === "full") {
          const request = args.request as { id: string };
          const channel = (args.progress as { channel: number }).channel;
          let step = 0;
          const timer = setInterval(() => {
            if (step > 6) return;
            window.__ORVANE__?.receive({ channel, index: step, message: packStep(step) });
            step += 1;
          }, 500);
          runningPacks.set(request.id, (progress) => {
            clearInterval(timer);
            resolve({ paused: progress });
          });
          return;
        }
        if (name === "pause_pack_install") {
          const id = String(args.id);
          setTimeout(() => {
            runningPacks.get(id)?.({ ...packStep(3), stage: "Paused" });
            runningPacks.delete(id);
          }, 600);
        }
        if (name === "cancel_sign_in") {
          signIn?.(null);
          signIn = undefined;
        }
        setTimeout(
          () => {
            try {
              resolve(answer(preview, name, args));
            } catch (rejection) {
              reject(rejection);
            }
          },
          name === "content_listing" ? 700 : 40,
        );
      }),
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    receive(message) {
      const { event, payload } = message as { event: string; payload: unknown };
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
  };
}
