// When the idle model does what: a fixed cycle of gestures with random pauses between them,
// and a glance towards the pointer that may take the place of a pause.

export type GestureName = "headTilt" | "lookAside" | "map" | "sleeve" | "snack" | "cursor";

export const GESTURE_LENGTH: Record<GestureName, number> = {
  headTilt: 2.8,
  lookAside: 2.6,
  map: 5.9,
  sleeve: 2.6,
  snack: 2.2,
  cursor: 3,
};

const CYCLE: GestureName[] = ["headTilt", "lookAside", "map", "sleeve", "lookAside", "snack"];
const FIRST_START = 6;
const GLANCE_DELAY = 0.2;
const GLANCE_REST = 20;

export interface GestureState {
  name: GestureName;
  /** Seconds since the gesture started. */
  w: number;
  look: number;
  sleeve: number;
  snack: number;
  yaw: number;
  pitch: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** An angle wrapped into (−π, π]. */
export function wrapAngle(angle: number): number {
  let wrapped = angle % (2 * Math.PI);
  if (wrapped <= -Math.PI) wrapped += 2 * Math.PI;
  if (wrapped > Math.PI) wrapped -= 2 * Math.PI;
  return wrapped;
}

export class GestureSchedule {
  private index: number;
  private start = FIRST_START;
  private look: number;
  private sleeve = 1;
  private snack = 0;
  private glanceAt: { start: number; yaw: number; pitch: number } | undefined;
  private lastGlanceEnd = -Infinity;

  constructor(private readonly random: () => number = Math.random) {
    this.index = random() < 0.5 ? 0 : 1;
    this.look = random() < 0.5 ? 1 : -1;
  }

  private get current(): GestureName {
    return CYCLE[this.index % CYCLE.length]!;
  }

  private pause() {
    return 7 + 4 * this.random();
  }

  /** The gesture at an animation time, moving the schedule on past finished gestures. */
  at(time: number): GestureState | undefined {
    if (this.glanceAt) {
      const w = time - this.glanceAt.start;
      if (w < GESTURE_LENGTH.cursor) return w < 0 ? undefined : this.state("cursor", w);
      this.glanceAt = undefined;
      this.lastGlanceEnd = time;
      this.start = time + this.pause();
      return undefined;
    }
    const end = this.start + GESTURE_LENGTH[this.current];
    if (time > end) {
      if (this.current === "sleeve") this.sleeve = -this.sleeve;
      if (this.current === "lookAside") this.look = -this.look;
      this.index += 1;
      this.start = end + this.pause();
      if (this.current === "snack") this.snack = Math.min(2, Math.floor(this.random() * 3));
    }
    const w = time - this.start;
    return w < 0 ? undefined : this.state(this.current, w);
  }

  /** Starts a glance towards the pointer, unless a gesture runs or is due or one was recent. */
  glance(time: number, pointer: { x: number; y: number; rotation: number }): boolean {
    if (this.glanceAt || time >= this.start || time - this.lastGlanceEnd < GLANCE_REST)
      return false;
    this.glanceAt = {
      start: time + GLANCE_DELAY,
      yaw: clamp(wrapAngle(Math.atan(pointer.x) - pointer.rotation), -0.9, 0.9),
      pitch: clamp(Math.atan(pointer.y), -0.5, 0.55),
    };
    return true;
  }

  private state(name: GestureName, w: number): GestureState {
    return {
      name,
      w,
      look: this.look,
      sleeve: this.sleeve,
      snack: this.snack,
      yaw: this.glanceAt?.yaw ?? 0,
      pitch: this.glanceAt?.pitch ?? 0,
    };
  }
}
