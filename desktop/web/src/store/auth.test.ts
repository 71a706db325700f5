import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthFailure } from "../bridge/errors";
import type { AuthView } from "../bridge/records";
import { AccountState, readiness, type AccountApi } from "./auth";

const view = (name: string | null): AuthView => ({
  accounts: name ? [{ profile: { name, uuid: name }, remembered: true, needs_sign_in: false }] : [],
  account: name ? { name, uuid: name } : null,
  profile: name ? { name, uuid: name } : null,
  remembered: true,
  remember_enabled: true,
  notice: null,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function fakeApi(overrides: Partial<AccountApi> = {}): AccountApi {
  return {
    accountState: vi.fn(async () => view(null)),
    account: vi.fn(async () => view("Steve")),
    beginSignIn: vi.fn(async () => view("Alex")),
    cancelSignIn: vi.fn(async () => null),
    selectAccount: vi.fn(async (uuid: string) => view(uuid)),
    removeAccount: vi.fn(async () => view(null)),
    rememberAccount: vi.fn(async () => view("Steve")),
    changeWardrobe: vi.fn(async () => view("Steve")),
    ...overrides,
  };
}

const network = () =>
  new AuthFailure("network", "Couldn’t reach the sign-in service. Check your connection.");

function mount(api: AccountApi) {
  const toast = vi.fn();
  const state = new AccountState({ native: true, api, toast });
  state.mount();
  return { state, toast, data: () => state.store.get() };
}

describe("account state", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("retries a transient restore failure after 2, 6, 15 and 30 s and then gives up", async () => {
    const account = vi.fn(async (): Promise<AuthView> => {
      throw network();
    });
    const { data } = mount(fakeApi({ account }));
    const callTimes: number[] = [];
    account.mockImplementation(async () => {
      callTimes.push(Date.now());
      throw network();
    });
    const start = Date.now();
    await vi.advanceTimersByTimeAsync(0);
    for (const step of [2_000, 6_000, 15_000, 30_000, 300_000])
      await vi.advanceTimersByTimeAsync(step);
    expect(callTimes.map((t) => t - start)).toEqual([0, 2_000, 8_000, 23_000, 53_000]);
    expect(data().error).toBe("Couldn’t reach the sign-in service. Check your connection.");
    expect(data().restoring).toBe(false);
    expect(data().reconnecting).toBe(false);
  });

  it.each([
    ["a server's longer retry-after", new AuthFailure("rate_limited", "Too many", 20), 20_000],
    ["a service failure", new AuthFailure("service", "Unavailable"), 2_000],
  ])("waits for %s", async (_name, failure, expected) => {
    const account = vi
      .fn<AccountApi["account"]>()
      .mockRejectedValueOnce(failure)
      .mockResolvedValue(view("Steve"));
    const { data } = mount(fakeApi({ account }));
    await vi.advanceTimersByTimeAsync(expected - 1);
    expect(account).toHaveBeenCalledTimes(1);
    expect(data().reconnecting).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(account).toHaveBeenCalledTimes(2);
    expect(readiness(data())).toBe("ready");
  });

  it.each([
    ["sign-in required", new AuthFailure("sign_in_required", "Sign in again")],
    ["other", new AuthFailure("other", "Broken")],
    ["a plain text rejection", new Error("Broken")],
    ["retry-after beyond five minutes", new AuthFailure("rate_limited", "Too many", 400)],
  ])("never retries %s", async (_name, failure) => {
    const account = vi.fn<AccountApi["account"]>().mockRejectedValue(failure);
    const { data } = mount(fakeApi({ account }));
    await vi.advanceTimersByTimeAsync(400_000);
    expect(account).toHaveBeenCalledTimes(1);
    expect(data().error).not.toBe("");
  });

  it("drops the answer of a sign-in that was cancelled", async () => {
    const pending = deferred<AuthView | null>();
    const api = fakeApi({ beginSignIn: vi.fn(() => pending.promise) });
    const { state, data } = mount(api);
    await vi.advanceTimersByTimeAsync(0);
    state.begin("settings");
    expect(data().adding).toBe("settings");
    await state.cancelSignIn();
    pending.resolve(view("Late"));
    await vi.advanceTimersByTimeAsync(0);
    expect(api.cancelSignIn).toHaveBeenCalledTimes(1);
    expect(data().session?.account?.name).not.toBe("Late");
    expect(data().adding).toBeNull();
  });

  it("ends the wait between sign-in attempts at once when cancelled", async () => {
    const beginSignIn = vi.fn<AccountApi["beginSignIn"]>().mockRejectedValue(network());
    const { state, data } = mount(fakeApi({ beginSignIn }));
    await vi.advanceTimersByTimeAsync(0);
    state.begin();
    await vi.advanceTimersByTimeAsync(0);
    expect(data().retryingLogin).toBe(true);
    await state.cancelSignIn();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(beginSignIn).toHaveBeenCalledTimes(1);
  });

  it("closing the Microsoft window closes the dialog and keeps the state", async () => {
    const { state, data } = mount(fakeApi({ beginSignIn: vi.fn(async () => null) }));
    await vi.advanceTimersByTimeAsync(0);
    state.begin();
    await vi.advanceTimersByTimeAsync(0);
    expect(data().adding).toBeNull();
    expect(data().session?.account?.name).toBe("Steve");
  });

  it("queues quick switches and applies both answers in order", async () => {
    const answers = new Map([
      ["A", deferred<AuthView>()],
      ["B", deferred<AuthView>()],
    ]);
    const selectAccount = vi.fn((uuid: string) => answers.get(uuid)!.promise);
    const { state, data } = mount(fakeApi({ selectAccount }));
    await vi.advanceTimersByTimeAsync(0);
    state.select("A");
    state.select("B");
    await vi.advanceTimersByTimeAsync(0);
    expect(selectAccount.mock.calls.map(([uuid]) => uuid)).toEqual(["A"]);
    expect(data().switching).toBe("B");
    answers.get("A")!.resolve(view("A"));
    await vi.advanceTimersByTimeAsync(0);
    expect(data().session?.account?.name).toBe("A");
    expect(selectAccount.mock.calls.map(([uuid]) => uuid)).toEqual(["A", "B"]);
    const waited = state.waitForSwitch();
    answers.get("B")!.resolve(view("B"));
    await expect(waited).resolves.toBe(true);
    expect(data().session?.account?.name).toBe("B");
    expect(data().switching).toBeNull();
  });

  it("refuses removal while another command runs, and selecting the signed-in account", async () => {
    const pending = deferred<AuthView>();
    const api = fakeApi({ rememberAccount: vi.fn(() => pending.promise) });
    const { state } = mount(api);
    await vi.advanceTimersByTimeAsync(0);
    state.select("Steve");
    expect(api.selectAccount).not.toHaveBeenCalled();
    const remembering = state.remember();
    await expect(state.remove("Steve")).resolves.toBe(false);
    expect(api.removeAccount).not.toHaveBeenCalled();
    pending.resolve(view("Steve"));
    await remembering;
  });

  it("sends cancel_sign_in when unmounted during a sign-in", async () => {
    const api = fakeApi({
      beginSignIn: vi.fn(() => new Promise<AuthView | null>(() => undefined)),
    });
    const { state } = mount(api);
    await vi.advanceTimersByTimeAsync(0);
    state.begin();
    state.unmount();
    expect(api.cancelSignIn).toHaveBeenCalledTimes(1);
  });
});
