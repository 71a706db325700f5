// The page's half of the bridge: the global the native side injects, how commands, events and
// ordered channels travel over it. Nothing outside this folder touches the global.
import { readRejection } from "./errors";

export interface NativeBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  receive(message: unknown): void;
}

declare global {
  interface Window {
    __ORVANE__?: NativeBridge;
  }
}

const bridge = (): NativeBridge | undefined =>
  typeof window === "undefined" ? undefined : window.__ORVANE__;

/** True inside the desktop shell (desktop mode). Asked at each use: the global may come late. */
export function isNative(): boolean {
  return bridge() !== undefined;
}

/** Calls one command; rejects with an `AuthFailure` or a `CommandError`. */
export async function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const native = bridge();
  if (!native) throw new Error(`The command ${name} needs the desktop launcher`);
  try {
    return (await native.invoke(name, args)) as T;
  } catch (rejection) {
    throw readRejection(rejection);
  }
}

/** Subscribes to an event of the native side; resolves to the unsubscribe function. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const native = bridge();
  if (!native) throw new Error(`The event ${event} needs the desktop launcher`);
  return native.listen(event, (payload) => handler(payload as T));
}

interface ChannelMessage {
  channel: number;
  index: number;
  message: unknown;
}

const isChannelMessage = (value: unknown): value is ChannelMessage =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as ChannelMessage).channel === "number" &&
  typeof (value as ChannelMessage).index === "number";

const channels = new Map<number, (index: number, message: unknown) => void>();
let nextChannel = 1;
let wrapped: NativeBridge | undefined;

/** Routes channel messages that come through `receive` to their channel. */
function routeChannels(native: NativeBridge) {
  if (wrapped === native) return;
  const receive = native.receive.bind(native);
  native.receive = (message: unknown) => {
    if (isChannelMessage(message)) channels.get(message.channel)?.(message.index, message.message);
    else receive(message);
  };
  wrapped = native;
}

/** A per-call channel: its argument value, and a way to close it. Delivers in index order. */
export interface Channel {
  readonly argument: { channel: number };
  close(): void;
}

export function openChannel<T>(onMessage: (message: T) => void): Channel {
  const native = bridge();
  if (native) routeChannels(native);
  const id = nextChannel++;
  const early = new Map<number, unknown>();
  let expected = 0;
  channels.set(id, (index, message) => {
    if (index < expected) return;
    early.set(index, message);
    while (early.has(expected)) {
      const next = early.get(expected);
      early.delete(expected);
      expected += 1;
      onMessage(next as T);
    }
  });
  return { argument: { channel: id }, close: () => channels.delete(id) };
}
