import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeNativeSide } from "../testing/nativeSide";
import { announceContentChanged } from "./contentEvents";
import { useModUpdateReview } from "./modUpdates";

describe("the mod update review", () => {
  afterEach(() => delete window.__ORVANE__);

  it.each(["content_membership_stamp", "check_mod_updates"])(
    "keeps a failed %s to itself and asks again after a content change",
    async (failing) => {
      const asked: string[] = [];
      fakeNativeSide(async (name) => {
        asked.push(name);
        if (name === failing) throw new Error("The instance folder cannot be read");
        if (name === "content_membership_stamp") return `stamp-${asked.length}`;
        return { updates: [], blocked: {}, incomplete: false };
      });
      const rejections = vi.fn();
      process.on("unhandledRejection", rejections);
      try {
        const { result } = renderHook(() => useModUpdateReview(`i-${failing}`, "[]", true));
        await waitFor(() => expect(asked).toContain(failing));
        const before = asked.filter((name) => name === failing).length;
        act(() => announceContentChanged(`i-${failing}`));
        await waitFor(() =>
          expect(asked.filter((name) => name === failing)).toHaveLength(before + 1),
        );
        // A rejection nobody handles is reported once the jobs queued with it have run.
        await act(() => new Promise((resolve) => setImmediate(resolve)));
        expect(result.current).toBeUndefined();
        expect(rejections).not.toHaveBeenCalled();
      } finally {
        process.off("unhandledRejection", rejections);
      }
    },
  );
});
