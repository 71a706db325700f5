import { formatPlaytimeLong, formatPlaytimeShort } from "./format";

describe("play time", () => {
  it.each([
    [59, "<1m", "59 seconds"],
    [60, "1m", "1 minute"],
    [3600, "1h", "1 hour"],
    [3725, "1h 2m", "1 hour, 2 minutes, 5 seconds"],
    [0, "<1m", "0 seconds"],
    [-5, "<1m", "0 seconds"],
    [Number.NaN, "<1m", "0 seconds"],
  ])("reads %d seconds as %s played, %s in full", (seconds, short, long) => {
    expect(formatPlaytimeShort(seconds)).toBe(short);
    expect(formatPlaytimeLong(seconds)).toBe(long);
  });
});
