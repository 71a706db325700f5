// The installed files of one kind and the changes made to them: the listing, switches,
// keep/manage tags and removal. A listing that answers while a change runs is dropped, so a
// row never flips back to its old state under the player's pointer.
import { useCallback, useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { ContentFile, ContentKind } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { announceContentChanged, onContentChanged } from "../../lib/contentEvents";
import { artworkKey, detailsByName, displayName, type DetailsByName } from "../../lib/contentRows";
import { baseName, dependentsOf, showRemovalToast, unusedDependencies } from "../../lib/removal";
import { errorToast, showToast } from "../../ui/feedback";
import type { ArtworkItem } from "./artwork";
import type { RemovalChoice, RemovalPlan } from "./RemoveContentDialog";

export type RowChange = "enable" | "disable" | "keep" | "manage";

export interface InstalledContentOptions {
  instanceId: string;
  kind: ContentKind;
  /** Whether the instance is linked to a modpack, so the listing names the view it shows. */
  linked: boolean;
  viewBase: boolean;
  disabled: boolean;
}

export function useInstalledContent({
  instanceId,
  kind,
  linked,
  viewBase,
  disabled,
}: InstalledContentOptions) {
  const [rows, setRows] = useState<ContentFile[]>([]);
  const [details, setDetails] = useState<DetailsByName>(new Map());
  const [error, setError] = useState("");
  const [loadedView, setLoadedView] = useState<boolean | undefined>(undefined);
  const [busyNames, setBusyNames] = useState<ReadonlySet<string>>(new Set());
  const [plan, setPlan] = useState<RemovalPlan>();
  const mounted = useRef(true);
  const request = useRef(0);
  const inFlight = useRef(new Set<string>());
  const viewRef = useRef(viewBase);
  viewRef.current = viewBase;
  const loading = loadedView !== viewBase;

  const load = useCallback(() => {
    if (!mounted.current || inFlight.current.size > 0) return;
    const number = ++request.current;
    const view = viewRef.current;
    commands.contentListing(instanceId, kind, linked ? view : null).then(
      (listing) => {
        if (number !== request.current || !mounted.current) return;
        setRows(listing.files);
        setDetails(detailsByName(listing.details));
        setError("");
        setLoadedView(view);
      },
      (failure: unknown) => {
        if (number !== request.current || !mounted.current) return;
        setError(errorText(failure));
        setLoadedView(view);
      },
    );
  }, [instanceId, kind, linked]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      request.current += 1;
    };
  }, []);
  useEffect(() => {
    if (!isNative()) {
      setLoadedView(viewBase);
      return;
    }
    load();
  }, [load, viewBase]);
  useEffect(
    () =>
      onContentChanged((changedId) => {
        if (changedId === instanceId) load();
      }),
    [instanceId, load],
  );

  const retry = () => {
    setLoadedView(undefined);
    load();
  };

  const nameOf = useCallback((row: ContentFile) => displayName(row, details), [details]);
  const artworkOf = useCallback(
    (row: ContentFile): ArtworkItem => ({
      key: artworkKey(row, details),
      filename: row.filename,
      project: row.project_id ?? null,
      hash: row.sha512 ?? null,
    }),
    [details],
  );

  // A change holds its files' names until it settles; the last one to settle reloads.
  const begin = (names: string[]) => {
    if (names.some((name) => inFlight.current.has(name))) return false;
    for (const name of names) inFlight.current.add(name);
    request.current += 1;
    setBusyNames(new Set(inFlight.current));
    return true;
  };
  const end = (names: string[]) => {
    for (const name of names) inFlight.current.delete(name);
    if (!mounted.current) {
      announceContentChanged(instanceId);
      return;
    }
    setBusyNames(new Set(inFlight.current));
    if (inFlight.current.size === 0) announceContentChanged(instanceId);
  };

  const change = async (row: ContentFile, action: RowChange) => {
    const name = baseName(row.filename);
    if (disabled || row.bundled || !begin([name])) return;
    // The change shows at once on this row alone: a switched-off copy of the same file beside
    // it is another row.
    let shown = row;
    if (action === "enable" || action === "disable") {
      const enabled = action === "enable";
      shown = { ...row, enabled, filename: enabled ? name : `${name}.disabled` };
      setRows((held) => held.map((entry) => (entry === row ? shown : entry)));
    }
    try {
      if (action === "enable" || action === "disable")
        await commands.changeContent(instanceId, kind, row.filename, action);
      else await commands.setContentManaged(instanceId, kind, row.filename, action === "manage");
      if (mounted.current && (action === "keep" || action === "manage")) {
        setRows((held) =>
          held.map((entry) =>
            entry.filename === row.filename
              ? { ...entry, dependency: action === "manage", kept: action === "keep" }
              : entry,
          ),
        );
        showToast(
          action === "manage"
            ? `${nameOf(row)} is now managed`
            : `Keeping ${nameOf(row)} installed`,
          { type: "success" },
        );
      }
    } catch (failure) {
      if (mounted.current) setRows((held) => held.map((entry) => (entry === shown ? row : entry)));
      errorToast("Couldn’t update content", errorText(failure));
    } finally {
      end([name]);
    }
  };

  const remove = async (row: ContentFile, dependents: ContentFile[], choice: RemovalChoice) => {
    const names = [row, ...(choice.includeDependents ? dependents : []), ...choice.cleanup].map(
      (entry) => baseName(entry.filename),
    );
    if (disabled || !begin(names)) return;
    const nameByFile = new Map(rows.map((entry) => [baseName(entry.filename), nameOf(entry)]));
    try {
      const removed = await commands.removeContent({
        id: instanceId,
        kind,
        filename: row.filename,
        includeDependents: choice.includeDependents,
        expectedDependents: dependents.map((entry) => entry.filename),
        cleanupDependencies: choice.cleanup.map((entry) => entry.filename),
      });
      showRemovalToast(instanceId, kind, removed, {
        toast: showToast,
        changed: announceContentChanged,
        displayName: (file) => nameByFile.get(baseName(file)) ?? baseName(file),
      });
      if (mounted.current) {
        const gone = new Set(removed.filenames);
        setRows((held) => held.filter((entry) => !gone.has(entry.filename)));
      }
    } catch (failure) {
      errorToast("Couldn’t update content", errorText(failure));
    } finally {
      if (mounted.current) setPlan(undefined);
      end(names);
    }
  };

  /** Removes a file that nothing needs at once; otherwise asks first, through `plan`. */
  const askToRemove = (row: ContentFile) => {
    if (disabled || row.bundled || inFlight.current.has(baseName(row.filename))) return;
    const dependents = dependentsOf(rows, row.filename) as ContentFile[];
    const cleanupAlone = unusedDependencies(rows, [row.filename]) as ContentFile[];
    if (dependents.length === 0 && cleanupAlone.length === 0) {
      void remove(row, [], { includeDependents: false, cleanup: [] });
      return;
    }
    const cleanupWithDependents = unusedDependencies(rows, [
      row.filename,
      ...dependents.map((entry) => entry.filename),
    ]) as ContentFile[];
    setPlan({ row, dependents, cleanupAlone, cleanupWithDependents });
  };
  const confirmRemoval = (choice: RemovalChoice) => {
    if (plan) void remove(plan.row, plan.dependents, choice);
  };

  return {
    rows,
    details,
    error,
    loading,
    retry,
    nameOf,
    artworkOf,
    busyNames,
    change,
    plan,
    askToRemove,
    confirmRemoval,
    cancelRemoval: () => setPlan(undefined),
  };
}
