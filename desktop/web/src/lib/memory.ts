// The memory band's texts and the design preview's advice.
import type { MemoryAdvice } from "../bridge/records";

const MAX_MB = 262_144;

/** An amount in MiB as GiB with at most two decimals: 1536 → "1.5". */
export function gibText(mib: number): string {
  return String(Number((mib / 1024).toFixed(2)));
}

export const validRecommendation = (
  recommendation: number | undefined | null,
): recommendation is number =>
  recommendation != null && recommendation >= 256 && recommendation <= MAX_MB;

/** The native advice's rules for a computer of `total` MiB, as the design preview shows them. */
export function previewAdvice(
  recommendation: number | null | undefined,
  modded: boolean,
  total = 32_768,
): MemoryAdvice {
  const reserve = Math.max(2048, Math.ceil((total * 0.2) / 256) * 256);
  const comfortableLimit = Math.max(256, total - reserve);
  const valid = validRecommendation(recommendation);
  const requested = valid ? recommendation : modded ? 4096 : 2048;
  const maximum = Math.min(Math.ceil(requested / 256) * 256, comfortableLimit);
  return {
    total,
    ceiling: total,
    minimum: Math.min(512, maximum),
    maximum,
    requested,
    comfortableLimit,
    packRecommendation: valid,
  };
}

export const overBudget = (advice: MemoryAdvice) => advice.maximum < advice.requested;
export const reserveText = (advice: MemoryAdvice) =>
  gibText(advice.total - advice.comfortableLimit);

export function sourceLabel(advice: MemoryAdvice, modded: boolean): string {
  if (advice.packRecommendation) return "Recommended by this pack";
  return modded ? "Suggested for modded Minecraft" : "Suggested for vanilla Minecraft";
}

/** The warning or shortfall note for a chosen maximum, or undefined. */
export function memoryNote(
  advice: MemoryAdvice | undefined,
  chosenMaximum: number,
): string | undefined {
  if (!advice) return undefined;
  if (overBudget(advice)) {
    const lead = advice.packRecommendation ? "Pack recommends" : "Suggested allocation is";
    return `${lead} ${gibText(advice.requested)} GiB; ${gibText(advice.maximum)} GiB fits this computer’s memory budget.`;
  }
  if (chosenMaximum > advice.comfortableLimit)
    return `Leaves less than ${reserveText(advice)} GiB for the system and other apps.`;
  if (chosenMaximum < advice.requested) {
    const kind = advice.packRecommendation ? "pack recommendation" : "suggestion";
    return `Below the ${gibText(advice.requested)} GiB ${kind}.`;
  }
  return undefined;
}

export function suggestionLabel(advice: MemoryAdvice): string {
  const kind = overBudget(advice)
    ? "available"
    : advice.packRecommendation
      ? "recommended"
      : "suggested";
  return `Use ${gibText(advice.maximum)} GiB ${kind}`;
}

/** A value typed in GiB as whole MiB. */
export const mibFromGib = (gib: number) => Math.round(gib * 1024);
