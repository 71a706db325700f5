// Removing installed content reversibly: which files need the removed one, which managed
// dependencies it leaves unused, and the toast whose Undo moves the files back. A removal of mods
// is made final when its toast ends without an undo, exactly once.
import { errorText } from "../bridge/errors";
import * as commands from "../bridge/commands";
import type { RemovedContent } from "../bridge/records";
import type { ToastOptions } from "../ui/feedback";

export interface RemovalRow {
  filename: string;
  required_by?: string[] | null;
  dependency?: boolean | null;
}

export type { RemovedContent };

export const baseName = (filename: string) => filename.replace(/\.disabled$/, "");

/** The files that stop working without this one, directly or through others, in order found. */
export function dependentsOf(rows: readonly RemovalRow[], filename: string): RemovalRow[] {
  const byName = new Map(rows.map((row) => [baseName(row.filename), row]));
  const start = baseName(filename);
  const seen = new Set([start]);
  const stack = [start];
  const found: RemovalRow[] = [];
  while (stack.length > 0) {
    const row = byName.get(stack.pop()!);
    for (const name of row?.required_by ?? []) {
      const base = baseName(name);
      const dependent = byName.get(base);
      if (!dependent || seen.has(base)) continue;
      seen.add(base);
      found.push(dependent);
      stack.push(base);
    }
  }
  return found;
}

/** The managed dependencies that removing these rows would leave without a user. */
export function unusedDependencies(
  rows: readonly RemovalRow[],
  removed: readonly string[],
): RemovalRow[] {
  const byName = new Map(rows.map((row) => [baseName(row.filename), row]));
  const requires = new Map<string, string[]>();
  for (const row of rows)
    for (const user of row.required_by ?? []) {
      const list = requires.get(baseName(user)) ?? [];
      list.push(baseName(row.filename));
      requires.set(baseName(user), list);
    }
  const gone = new Set(removed.map(baseName));
  const candidates = new Set<string>();
  const walk = [...gone];
  while (walk.length > 0) {
    for (const needed of requires.get(walk.pop()!) ?? []) {
      if (gone.has(needed) || candidates.has(needed) || byName.get(needed)?.dependency !== true)
        continue;
      candidates.add(needed);
      walk.push(needed);
    }
  }
  const stillNeeded = new Set<string>();
  const reach = rows
    .map((row) => baseName(row.filename))
    .filter((name) => !gone.has(name) && !candidates.has(name));
  while (reach.length > 0) {
    const name = reach.pop()!;
    if (stillNeeded.has(name)) continue;
    stillNeeded.add(name);
    for (const needed of requires.get(name) ?? []) if (!gone.has(needed)) reach.push(needed);
  }
  return rows.filter(
    (row) => candidates.has(baseName(row.filename)) && !stillNeeded.has(baseName(row.filename)),
  );
}

export interface RemovalToastDeps {
  toast: (title: string, options: ToastOptions) => void;
  changed: (id: string) => void;
  displayName: (filename: string) => string;
}

/** Shows the toast of one removal batch, with Undo for 10 s and finishing on expiry. */
export function showRemovalToast(
  id: string,
  kind: string,
  removed: RemovedContent,
  { toast, changed, displayName }: RemovalToastDeps,
): void {
  let undoing = false;
  let restored = false;
  let finished = false;
  const finish = () => {
    if (kind !== "mod" || undoing || restored || finished) return;
    finished = true;
    commands
      .finishModRemoval(id, removed.batch)
      .catch((error: unknown) => console.error("Could not release removed mods", error));
  };
  const undo = async () => {
    if (undoing || restored) return;
    undoing = true;
    try {
      await commands.undoContentRemoval(id, kind, removed.batch);
      restored = true;
      changed(id);
      toast(
        removed.filenames.length === 1
          ? `Restored ${displayName(removed.filenames[0]!)}`
          : `Restored ${removed.filenames.length} items`,
        { type: "success" },
      );
    } catch (error) {
      toast("Couldn’t undo removal", {
        type: "error",
        description: errorText(error),
        duration: 10_000,
        action: { label: "Retry", onClick: () => void undo() },
        onExpire: finish,
      });
    } finally {
      undoing = false;
    }
  };
  const managed = removed.managed_dependencies;
  toast(
    removed.filenames.length === 1
      ? `Removed ${displayName(removed.filenames[0]!)}`
      : `Removed ${removed.filenames.length} items`,
    {
      type: "success",
      duration: 10_000,
      ...(managed.length === 0
        ? {}
        : {
            description:
              managed.length <= 2
                ? `Also removed: ${managed.map(displayName).join(", ")}`
                : `Including ${managed.length} unused managed dependencies.`,
          }),
      action: { label: "Undo", onClick: () => void undo() },
      onExpire: finish,
    },
  );
}
