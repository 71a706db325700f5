// The editing state of an instance page: the edits beside the stored record, kept in step with
// it while untouched, and the loader versions of the edited game version and loader.
import { useCallback, useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import type { Instance, LoaderVersion } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { useLauncherActions } from "../../store/provider";
import {
  isDirty,
  loaderSelectionPending,
  pairOf,
  recordToSave,
  textsOf,
  withFreshLoaderVersion,
  type EditorTexts,
} from "./editorRules";

/** The edits of `instance`. Loader versions are asked once `loadVersions` holds; a failure to
 * read them goes to `onError`. */
export function useInstanceEditor(
  instance: Instance,
  loadVersions: boolean,
  onError: (text: string) => void,
) {
  const launcher = useLauncherActions();
  const [edited, setEdited] = useState(instance);
  const [texts, setTexts] = useState<EditorTexts>(() => textsOf(instance));
  const [lastSeen, setLastSeen] = useState(instance);
  if (lastSeen !== instance) {
    if (JSON.stringify(edited) === JSON.stringify(lastSeen) && !isDirty(lastSeen, edited, texts)) {
      setEdited(instance);
      setTexts(textsOf(instance));
    }
    setLastSeen(instance);
  }
  const onFresh = useCallback(
    (pair: string, list: LoaderVersion[]) =>
      setEdited((held) =>
        pairOf(held) === pair ? withFreshLoaderVersion(held, instance, list) : held,
      ),
    [instance],
  );
  const { loaded, loading } = useLoaderVersions(edited, loadVersions, onFresh, onError);
  const pending = loaderSelectionPending(instance, edited, loaded);
  const patch = (changes: Partial<Instance>) => {
    setEdited((held) => ({ ...held, ...changes }));
    launcher.setLaunchPlan(instance.id, undefined);
  };
  const save = async () => {
    if (pending) throw new Error("Choose a compatible loader version before saving.");
    const stored = await commands.saveInstance(recordToSave(edited, texts));
    setEdited(stored);
    setTexts(textsOf(stored));
    launcher.upsert(stored);
  };
  const revert = () => {
    setEdited(instance);
    setTexts(textsOf(instance));
  };
  return {
    edited,
    texts,
    setTexts,
    dirty: isDirty(instance, edited, texts),
    loaded,
    loading,
    pending,
    patch,
    save,
    revert,
  };
}

/** Loader versions of the edited pair, asked once the Settings tab has been opened. */
function useLoaderVersions(
  edited: Instance,
  enabled: boolean,
  onFresh: (pair: string, versions: LoaderVersion[]) => void,
  onError: (text: string) => void,
) {
  const [loaded, setLoaded] = useState<{ pair: string; versions: LoaderVersion[] }>();
  const [loading, setLoading] = useState(false);
  const kind = edited.loader.kind;
  const game = edited.game_version;
  // The pair last asked for, noted when asking: an answer that failed or was overtaken still
  // counts, and so does vanilla, which asks nothing.
  const previousPair = useRef<string | undefined>(undefined);
  useEffect(() => {
    setLoaded(undefined);
    if (!enabled || !isNative()) return;
    const pair = pairOf(edited);
    const previous = previousPair.current;
    previousPair.current = pair;
    if (kind === "vanilla") return;
    let alive = true;
    setLoading(true);
    commands
      .loaderVersions(game, kind)
      .then(
        (versions) => {
          if (!alive) return;
          setLoaded({ pair, versions });
          if (previous !== pair) onFresh(pair, versions);
        },
        (error: unknown) =>
          alive && onError(String(error instanceof Error ? error.message : error)),
      )
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
    // The pair alone decides a new request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [game, kind, enabled]);
  return { loaded, loading };
}
