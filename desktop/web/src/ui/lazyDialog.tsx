import { lazy, Suspense, useState, type ComponentType } from "react";

/**
 * A dialog whose script is fetched the first time it opens, so that the first page neither
 * loads nor renders it. Until then it renders nothing; afterwards it stays mounted like any
 * dialog, so it closes with its own animation and keeps what it holds between openings.
 *
 *     const SettingsDialog = lazyDialog(() =>
 *       import("./SettingsDialog").then((module) => module.SettingsDialog),
 *     );
 */
export function lazyDialog<Props extends { open: boolean }>(
  load: () => Promise<ComponentType<Props>>,
): ComponentType<Props> {
  const Loaded = lazy(async () => ({ default: await load() }));
  return function LazyDialog(props: Props) {
    const [wanted, setWanted] = useState(props.open);
    if (props.open && !wanted) setWanted(true);
    if (!wanted) return null;
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  };
}
