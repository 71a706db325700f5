// The idle model's pose at an animation time: breathing, plus the gesture that runs.
import type { GestureState } from "./gestures";

export type Angles = [number, number, number];

export interface Pose {
  torsoScaleY: number;
  torso: Angles;
  bodyScaleZ: number;
  head: Angles;
  rightArm: Angles;
  leftArm: Angles;
  rightElbow: number;
  leftElbow: number;
  capeX: number;
  snack?: number;
  food?: { bitten: boolean; growth: number; raise: number };
  crumbs?: number;
  map?: { opening: number; unfolding: number };
}

/** 0 before t = 0, rising over a, holding for h and falling over f seconds, smoothed. */
export function envelope(t: number, a: number, h: number, f: number): number {
  if (t < 0) return 0;
  const r = Math.min(1, Math.max(0, Math.min(t / a, (a + h + f - t) / f)));
  return r * r * (3 - 2 * r);
}

const smoothstep = (t: number, from: number, to: number) => {
  const r = Math.min(1, Math.max(0, (t - from) / (to - from)));
  return r * r * (3 - 2 * r);
};

export function breathingPose(time: number): Pose {
  const s = Math.sin(1.48 * time);
  return {
    torsoScaleY: 1 + 0.018 * s,
    torso: [0.013 * s, -0.025, 0.014],
    bodyScaleZ: 1 + 0.048 * s,
    head: [0.017 * s, 0, 0],
    rightArm: [-0.045 - 0.015 * s, 0, -(0.05 + 0.022 * s)],
    leftArm: [0.035, 0, 0.05 + 0.022 * s],
    rightElbow: 0,
    leftElbow: 0,
    capeX: -0.14 - 0.018 * s,
  };
}

/** The pose at a time; `classicArms` tells the map how far to raise the left arm. */
export function poseAt(time: number, gesture: GestureState | undefined, classicArms = true): Pose {
  const pose = breathingPose(time);
  if (!gesture || gesture.w < 0) return pose;
  const { w } = gesture;
  const e = envelope;
  const head = pose.head;
  switch (gesture.name) {
    case "headTilt": {
      const c = e(w, 0.55, 0.82, 0.8);
      head[2] += -0.21 * c;
      head[0] += -0.19 * c + 0.12 * e(w - 1.14, 0.28, 0.08, 0.48);
      break;
    }
    case "lookAside":
      head[1] += 0.5 * gesture.look * e(w, 0.42, 0.88, 0.75);
      pose.torso[1] += 0.14 * gesture.look * e(w - 0.18, 0.62, 0.65, 0.82);
      break;
    case "sleeve": {
      const x = e(w, 0.46, 1, 0.62);
      const z = e(w - 0.22, 0.54, 0.9, 0.76);
      const k = gesture.sleeve;
      head[0] += 0.52 * x;
      head[1] += 0.43 * k * x;
      head[2] += -0.075 * k * x;
      const arm = k === 1 ? pose.leftArm : pose.rightArm;
      arm[0] += -0.24 * z;
      arm[1] += 0.42 * k * e(w - 0.5, 0.44, 0.46, 0.6);
      arm[2] += 0.23 * k * z;
      break;
    }
    case "map": {
      const c = e(w, 0.45, 0.32, 0.66) + e(w - 4.08, 0.83, 0.41, 0.54);
      const g = e(w - 0.59, 0.9, 2.58, 1.06);
      const x = e(w - 1.05, 0.75, 2.16, 0.74);
      pose.rightArm[0] += 0.48 * c - 0.31 * g - 0.22 * x;
      pose.rightArm[1] += 0.23 * x;
      pose.rightArm[2] += -(0.07 * c + 0.32 * (g - x));
      pose.rightElbow = -0.17 * c - 0.32 * g - 0.56 * x;
      const z = e(w - 1.13, 0.74, 1.95, 0.55);
      const j = e(w - 0.94, 0.78, 2.07, 0.67);
      pose.leftArm[0] += -0.77 * z;
      pose.leftArm[1] += -(classicArms ? 0.78 : 0.72) * z * z;
      pose.leftArm[2] += (0.25 - pose.leftArm[2]) * z;
      pose.leftElbow = -0.88 * j;
      const q = e(w - 0.94, 1.06, 1.96, 0.85);
      head[0] += 0.46 * q;
      head[1] += 0.18 * q - 0.32 * e(w - 2.05, 1.3, 0.22, 0.83);
      pose.torso[1] += -0.17 * c;
      pose.map = { opening: g, unfolding: x };
      break;
    }
    case "snack": {
      const x = e(w, 0.24, 0.05, 0.32);
      const z = e(w - 0.25, 0.48, 0.62, 0.53);
      const j = e(w - 0.67, 0.15, 0.04, 0.13) + e(w - 1.11, 0.17, 0.04, 0.16);
      pose.rightArm[0] += 0.48 * x - 0.5 * z - 0.065 * j;
      pose.rightArm[1] += 0.47 * z + 0.05 * j;
      pose.rightArm[2] += 0.12 * z + 0.03 * j - 0.22 * x;
      pose.rightElbow = -1.63 * z - 0.14 * j;
      head[0] += 0.06 * z + 0.02 * j;
      head[1] += -0.17 * z;
      head[2] += -0.01 * z;
      pose.snack = gesture.snack;
      if (w >= 0.24 && w < 1.28)
        pose.food = { bitten: w >= 0.82, growth: smoothstep(w, 0.24, 0.54), raise: z };
      pose.crumbs = w < 1.28 ? w - 0.82 : w - 1.28;
      break;
    }
    case "cursor": {
      const c = e(w, 0.5, 1.65, 0.8);
      const g = e(w - 0.72, 0.2, 0.52, 0.36) * Math.sin(10 * (w - 0.72));
      head[1] += gesture.yaw * c + 0.14 * g;
      head[0] += gesture.pitch * c;
      break;
    }
  }
  return pose;
}
