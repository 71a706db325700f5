import { describe, expect, it } from "vitest";
import { nativeLauncher } from "../testing/nativeSide";

describe("the launcher store", () => {
  it("makes its first calls in order: accounts, recent plays, updates, catalogue, instances, pack installs", () => {
    const calls: string[] = [];
    window.__ORVANE__ = {
      invoke: (name) => {
        calls.push(name);
        return new Promise(() => undefined);
      },
      listen: (event) => {
        calls.push(`event ${event}`);
        return () => undefined;
      },
      receive: () => undefined,
    };
    const launcher = nativeLauncher();
    launcher.start();
    try {
      const first = (name: string) => calls.indexOf(name);
      const order = [
        "account_state",
        "recent_plays",
        "event launcher-update",
        "game_versions",
        "instances",
        "pending_pack_installs",
      ];
      expect(order.map(first)).toEqual([...order.map(first)].sort((a, b) => a - b));
      expect(order.map(first)).not.toContain(-1);
    } finally {
      launcher.stop();
      delete window.__ORVANE__;
    }
  });
});
