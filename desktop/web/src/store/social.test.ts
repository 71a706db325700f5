import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Snapshot } from "../bridge/records";
import { BUSY_ACTION, SocialClient, socialView, type SocialApi } from "./social";

const snapshot = (online: number): Snapshot => ({
  privacy: { visible: true, requests: true },
  friends: [],
  incoming: [],
  outgoing: [],
  blocked: [],
  online,
});

function setVisibility(state: "visible" | "hidden") {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

/** An api whose answers are queued per command; every call is recorded. */
function fakeApi() {
  const calls: string[] = [];
  const answers: Record<string, (() => Promise<unknown>)[]> = {};
  const next = (name: string, fallback: () => Promise<unknown>) =>
    (answers[name]?.shift() ?? fallback)();
  const api: SocialApi = {
    socialSnapshot: (account) => {
      calls.push(`snapshot:${account}`);
      return next("snapshot", () => Promise.resolve(snapshot(7))) as Promise<Snapshot>;
    },
    socialCount: () => {
      calls.push("count");
      return next("count", () => Promise.resolve(3)) as Promise<number>;
    },
    socialChange: (account, action) => {
      calls.push(`change:${account}:${action.type}`);
      return next("change", () => Promise.resolve(null));
    },
  };
  const queue = (name: string, ...list: (() => Promise<unknown>)[]) =>
    (answers[name] = [...(answers[name] ?? []), ...list]);
  return { api, calls, queue };
}

/** A started client of the account "old", whose first snapshot waits for `answerOld`. */
function pollingOldAccount() {
  const { api, calls, queue } = fakeApi();
  let answer: (value: Snapshot) => void = () => undefined;
  queue("snapshot", () => new Promise<Snapshot>((resolve) => (answer = resolve)));
  const client = new SocialClient({ enabled: true, api });
  client.setAccount("old");
  client.start();
  return { client, calls, answerOld: (value: Snapshot) => answer(value) };
}

const fail = () => Promise.reject(new Error("Friends service unreachable"));
const flush = () => vi.advanceTimersByTimeAsync(0);

describe("social client", () => {
  let client: SocialClient;
  beforeEach(() => {
    vi.useFakeTimers();
    setVisibility("visible");
  });
  afterEach(() => {
    client.stop();
    vi.useRealTimers();
  });

  it("backs off to 120 s after two failures and returns to 30 s after a success", async () => {
    const { api, calls, queue } = fakeApi();
    queue("snapshot", fail, fail);
    client = new SocialClient({ enabled: true, api });
    client.setAccount("acc");
    client.start();
    await flush();
    expect(client.store.get()).toMatchObject({ unavailable: true });
    expect(client.store.get().data).toBeUndefined();

    await vi.advanceTimersByTimeAsync(59_999);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2); // 60 s after one failure

    await vi.advanceTimersByTimeAsync(119_999);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(3); // 120 s after two; this one succeeds
    expect(client.store.get()).toMatchObject({ count: 7, unavailable: undefined });

    await vi.advanceTimersByTimeAsync(30_000);
    expect(calls).toHaveLength(4);
  });

  it("stops while the window is hidden and polls at once when it is shown", async () => {
    const { api, calls } = fakeApi();
    client = new SocialClient({ enabled: true, api });
    client.start();
    await flush();
    expect(calls).toEqual(["count"]); // no account: only the online count
    setVisibility("hidden");
    await vi.advanceTimersByTimeAsync(300_000);
    expect(calls).toHaveLength(1);
    setVisibility("visible");
    await flush();
    expect(calls).toHaveLength(2);
  });

  it("drops what it held for an account when the account changes, and a late answer with it", async () => {
    const { calls, answerOld, ...held } = pollingOldAccount();
    client = held.client;
    client.setAccount(undefined); // an account switch: only the count is polled
    await flush();
    answerOld(snapshot(99));
    await flush();
    expect(calls).toEqual(["snapshot:old", "count"]);
    expect(client.store.get()).toMatchObject({ account: undefined, count: 3 });
    expect(client.store.get().data).toBeUndefined();
  });

  it("drops a late answer for the previous account when the account changes while hidden", async () => {
    const { calls, answerOld, ...held } = pollingOldAccount();
    client = held.client;
    setVisibility("hidden"); // the window hides on launch
    client.setAccount("new");
    answerOld(snapshot(99));
    await flush();
    expect(client.store.get()).toEqual({ account: "new" });

    setVisibility("visible");
    await flush();
    expect(calls).toEqual(["snapshot:old", "snapshot:new"]);
    expect(client.store.get()).toMatchObject({ account: "new", count: 7 });
  });

  it("runs one action at a time, then reads the snapshot again", async () => {
    const { api, calls, queue } = fakeApi();
    let finish: () => void = () => undefined;
    queue("change", () => new Promise<null>((resolve) => (finish = () => resolve(null))));
    client = new SocialClient({ enabled: true, api });
    await expect(client.change({ type: "accept", player: "p" })).rejects.toThrow(BUSY_ACTION);
    client.setAccount("acc");
    client.start();
    await flush();

    const first = client.change({ type: "accept", player: "p" });
    expect(socialView(client.store.get()).busy).toBe(true);
    await expect(client.change({ type: "block", player: "q" })).rejects.toThrow(BUSY_ACTION);
    finish();
    await first;
    expect(calls).toEqual(["snapshot:acc", "change:acc:accept", "snapshot:acc"]);
    expect(socialView(client.store.get()).busy).toBe(false);
  });

  it("hands a failed action to its caller and frees the account", async () => {
    const { api, queue } = fakeApi();
    queue("change", () => Promise.reject(new Error("Too many requests. Try again later.")));
    client = new SocialClient({ enabled: true, api });
    client.setAccount("acc");
    client.start();
    await expect(client.change({ type: "request", name: "steve" })).rejects.toThrow(
      "Too many requests. Try again later.",
    );
    expect(socialView(client.store.get()).busy).toBe(false);
  });
});
