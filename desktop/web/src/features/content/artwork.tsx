// Small icons for content files and projects, found lazily: the icon inside the file, else the
// provider project's icon, else the project Modrinth finds for the file's SHA-512. Network
// look-ups share four slots across the whole interface.
import { useEffect, useState } from "react";
import * as commands from "../../bridge/commands";
import { ExpiringCache } from "../../lib/expiringCache";
import { Slots } from "../../lib/slots";

export type ArtworkItem =
  | { key: string; filename: string; project?: string | null; hash?: string | null }
  | { key: string; project: string; filename?: undefined };

const images = new ExpiringCache<string, string | null>(600_000, 512);
const projects = new ExpiringCache<string, string | null>(3_600_000, 512);
const identities = new ExpiringCache<string, string | null>(3_600_000, 512);
const slots = new Slots(4);
const DECODE_LIMIT_MS = 10_000;

function decoded(address: string): Promise<void> {
  const image = new Image();
  image.referrerPolicy = "no-referrer";
  image.src = address;
  return new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => {
      image.src = "";
      reject(new Error("Artwork timed out"));
    }, DECODE_LIMIT_MS);
    image.decode().then(
      () => {
        clearTimeout(timer);
        resolve();
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

const projectIcon = (project: string) =>
  projects.get(project, async () => {
    const address = await commands.providerProjectIcon(project);
    if (address === null) return null;
    await decoded(address);
    return address;
  });

async function loadFile(
  id: string,
  kind: string,
  item: Extract<ArtworkItem, { filename: string }>,
) {
  const embedded = await commands.contentIcons(id, kind, [item.filename]);
  const icon = embedded[item.filename];
  if (icon) {
    try {
      await decoded(icon);
      return icon;
    } catch {
      // A broken embedded icon falls through to the providers.
    }
  }
  return slots.run(async () => {
    let failure: unknown;
    if (item.project) {
      try {
        const found = await projectIcon(item.project);
        if (found) return found;
      } catch (error) {
        failure = error;
      }
      if (!item.project.startsWith("cf:")) {
        if (failure) throw failure;
        return null;
      }
    }
    let hash = item.hash ?? undefined;
    if (!hash) {
      const files = await commands.contentIdentityFiles(id, kind, [item.filename]);
      hash = files[0]?.sha512 ?? undefined;
    }
    const identified = hash
      ? await identities.get(hash, async () => {
          const answer = await commands.identifyModrinthProjects([hash!]);
          return answer[hash!] ?? null;
        })
      : null;
    if (identified) return projectIcon(identified);
    if (failure) throw failure;
    return null;
  });
}

export function loadArtwork(id: string, kind: string, item: ArtworkItem): Promise<string | null> {
  return images.get(`${id}:${kind}:${item.key}`, () =>
    item.filename !== undefined
      ? loadFile(id, kind, item)
      : slots.run(() => projectIcon(item.project)),
  );
}

export function useArtwork(
  id: string,
  kind: string,
  items: readonly ArtworkItem[],
  enabled = true,
) {
  const key = JSON.stringify(items);
  const [icons, setIcons] = useState<Record<string, string | null>>({});
  useEffect(() => {
    if (!enabled) return;
    let alive = true;
    const list = JSON.parse(key) as ArtworkItem[];
    const known: Record<string, string | null> = {};
    for (const item of list) {
      const cached = images.peek(`${id}:${kind}:${item.key}`);
      if (cached !== undefined) known[item.key] = cached;
    }
    setIcons((held) => ({ ...held, ...known }));
    for (const item of list) {
      if (known[item.key] !== undefined) continue;
      loadArtwork(id, kind, item).then(
        (icon) => alive && setIcons((held) => ({ ...held, [item.key]: icon })),
        () => undefined,
      );
    }
    return () => {
      alive = false;
    };
  }, [id, kind, key, enabled]);
  return icons;
}

export function ModArt({ icon }: { icon: string | null | undefined }) {
  const [failed, setFailed] = useState<string>();
  const shown = icon && failed !== icon ? icon : undefined;
  return (
    <span className="mod-art loading-crossfade" aria-hidden="true">
      {shown ? (
        <img src={shown} alt="" referrerPolicy="no-referrer" onError={() => setFailed(shown)} />
      ) : null}
      <svg
        data-visible={shown ? "false" : "true"}
        width="20"
        height="20"
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.6"
      >
        <path d="M12 2.5 21 7v10l-9 4.5L3 17V7Z" />
        <path d="M3 7l9 4.5L21 7M12 11.5V21.5" />
      </svg>
    </span>
  );
}

export function ArtworkList({
  instanceId,
  kind,
  items,
}: {
  instanceId: string;
  kind: string;
  items: { id: string; name: string; artwork?: ArtworkItem }[];
}) {
  const icons = useArtwork(
    instanceId,
    kind,
    items.flatMap((item) => (item.artwork ? [item.artwork] : [])),
  );
  return (
    <ul className="dependency-list">
      {items.map((item) => (
        <li key={item.id}>
          <ModArt icon={item.artwork ? icons[item.artwork.key] : undefined} />
          {item.name}
        </li>
      ))}
    </ul>
  );
}

/** The projects a version brings with it, each with its project's icon. */
export function DependencyArtworkList({
  instanceId,
  kind,
  dependencies,
}: {
  instanceId: string;
  kind: string;
  dependencies: readonly { project_id: string; id: string; name: string }[];
}) {
  return (
    <ArtworkList
      instanceId={instanceId}
      kind={kind}
      items={dependencies.map((dependency) => ({
        id: dependency.id,
        name: dependency.name,
        artwork: { key: `project:${dependency.project_id}`, project: dependency.project_id },
      }))}
    />
  );
}
