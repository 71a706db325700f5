import { afterEach, describe, expect, it, vi } from "vitest";
import type { UpdateView } from "../bridge/records";
import { AccountState, type AccountApi } from "./auth";
import { SelfUpdates, updatesView, type UpdatesData } from "./selfUpdates";
import { Store } from "./store";

const view = (changes: Partial<UpdateView> = {}): UpdateView => ({
  revision: 3,
  currentVersion: "0.1.0",
  channel: "preview",
  phase: "available",
  version: "0.2.0",
  notes: "Faster starts",
  downloaded: 0,
  total: null,
  error: null,
  ...changes,
});

const data = (changes: Partial<UpdatesData> = {}): UpdatesData => ({
  view: view({ channel: "development" }),
  error: "",
  access: undefined,
  ...changes,
});

afterEach(() => {
  delete window.__ORVANE__;
});

describe("the update view as shown", () => {
  it.each([
    [
      "no account on the development channel",
      updatesView(data(), undefined, false),
      "error",
      "Development access is unavailable for the selected Minecraft account.",
    ],
    ["access not yet known", updatesView(data(), "alex", false), "checking", undefined],
    [
      "an account restore",
      updatesView(data({ access: { account: "alex", allowed: true } }), "alex", true),
      "checking",
      undefined,
    ],
    [
      "access of another account",
      updatesView(data({ access: { account: "steve", allowed: true } }), "alex", false),
      "checking",
      undefined,
    ],
    [
      "a failed access check",
      updatesView(
        data({ access: { account: "alex", allowed: false, error: "Couldn’t verify" } }),
        "alex",
        false,
      ),
      "error",
      "Couldn’t verify",
    ],
    [
      "access granted",
      updatesView(data({ access: { account: "alex", allowed: true } }), "alex", false),
      "available",
      undefined,
    ],
    [
      "the preview channel, with a failed action",
      updatesView(
        data({ view: view({ error: "old" }), error: "Download failed" }),
        undefined,
        false,
      ),
      "available",
      "Download failed",
    ],
  ])("with %s the phase is %s", (_case, shown, phase, error) => {
    expect(shown.status!.phase).toBe(phase);
    expect(shown.error).toBe(error);
    if (phase !== "available") expect(shown.status).toMatchObject({ version: null, notes: null });
  });
});

describe("self-update state", () => {
  it("takes the status answer over an event of the same revision, never an older one", async () => {
    let push: (payload: unknown) => void = () => undefined;
    let answer: (view: UpdateView) => void = () => undefined;
    window.__ORVANE__ = {
      invoke: vi.fn((name: string) =>
        name === "launcher_update_status"
          ? new Promise((resolve) => (answer = resolve))
          : new Promise(() => undefined),
      ),
      listen: (_event, handler) => {
        push = handler;
        return () => undefined;
      },
      receive: () => undefined,
    };
    const store = new Store<UpdatesData>({ view: undefined, error: "", access: undefined });
    const auth = new AccountState({ native: false, api: {} as AccountApi, toast: () => undefined });
    const updates = new SelfUpdates({
      read: store.get,
      write: (next) => store.set(next),
      subscribe: store.subscribe,
      auth,
    });
    updates.start();
    await vi.waitFor(() => expect(window.__ORVANE__!.invoke).toHaveBeenCalled());
    push(view({ revision: 3, phase: "downloading" }));
    answer(view({ revision: 3, phase: "ready" }));
    await vi.waitFor(() => expect(store.get().view?.phase).toBe("ready"));
    push(view({ revision: 2, phase: "checking" }));
    expect(store.get().view?.phase).toBe("ready");
    updates.stop();
  });
});
