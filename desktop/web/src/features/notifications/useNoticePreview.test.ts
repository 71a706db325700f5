import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Notice } from "../../lib/notices";
import { useNoticePreview } from "./useNoticePreview";

const friend = (id: string): Notice => ({
  kind: "friend",
  key: `friend:a:${id}`,
  text: `${id} sent a friend request`,
  player: { id, name: id },
});

describe("the notice preview", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows each notice for 5.5 s, however many are queued behind it meanwhile", () => {
    const { result, rerender } = renderHook(({ notices }) => useNoticePreview(notices, false), {
      initialProps: { notices: [] as Notice[] },
    });
    rerender({ notices: [friend("Alex")] });
    expect(result.current?.text).toBe("Alex sent a friend request");
    act(() => vi.advanceTimersByTime(3_000));
    rerender({ notices: [friend("Alex"), friend("Steve")] });
    act(() => vi.advanceTimersByTime(2_499));
    expect(result.current?.text).toBe("Alex sent a friend request");
    act(() => vi.advanceTimersByTime(1));
    expect(result.current?.text).toBe("Steve sent a friend request");
    act(() => vi.advanceTimersByTime(5_500));
    expect(result.current).toBeUndefined();
  });
});
