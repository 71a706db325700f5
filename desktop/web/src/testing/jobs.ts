import type { Job } from "../store/jobs";

/** A working content install named `key`, with the test's changes. */
export const jobOf = (key: string, changes: Partial<Job> = {}): Job => ({
  key,
  kind: "install",
  title: key,
  state: "working",
  message: "",
  ...changes,
});
