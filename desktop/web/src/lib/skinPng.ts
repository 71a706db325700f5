// The checks a skin PNG passes before it may enter the library; only the header counts.

export const SKIN_FILE_LIMIT = 1_048_576;
export const TOO_LARGE = "Choose a PNG smaller than 1 MiB.";
export const NOT_A_SKIN = "Choose a 64 × 64 or 64 × 32 Minecraft skin PNG.";

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const readUint32 = (bytes: Uint8Array, at: number) =>
  ((bytes[at]! << 24) | (bytes[at + 1]! << 16) | (bytes[at + 2]! << 8) | bytes[at + 3]!) >>> 0;

/** The height that the PNG header names, or undefined for a file too short to have one. */
export const pngHeight = (bytes: Uint8Array) =>
  bytes.length < 24 ? undefined : readUint32(bytes, 20);

/** The refusal of a skin file, or undefined when its header is a 64 × 64 or 64 × 32 PNG. */
export function skinHeaderProblem(bytes: Uint8Array): string | undefined {
  if (bytes.length < 24) return NOT_A_SKIN;
  if (SIGNATURE.some((value, index) => bytes[index] !== value)) return NOT_A_SKIN;
  const height = readUint32(bytes, 20);
  if (readUint32(bytes, 16) !== 64 || (height !== 32 && height !== 64)) return NOT_A_SKIN;
  return undefined;
}

/** A file name without a final ".png" in any case, cut to 64 characters. */
export const skinNameFromFile = (name: string) => name.replace(/\.png$/i, "").slice(0, 64);

const HEX = "0123456789abcdef";

/** The lowercase hexadecimal SHA-256 of some bytes. */
export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as BufferSource));
  let text = "";
  for (const value of digest) text += HEX[value >> 4]! + HEX[value & 15]!;
  return text;
}
