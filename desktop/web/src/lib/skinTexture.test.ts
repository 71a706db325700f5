import { describe, expect, it } from "vitest";
import {
  BAD_DIMENSIONS,
  boxFaceRects,
  fixSkinAlpha,
  flatPieces,
  rotationDegrees,
  skinScale,
} from "./skinTexture";

const pixels = (size: number, alpha: number) => {
  const data = new Uint8ClampedArray(size * size * 4).fill(alpha);
  return { data, width: size, height: size, colorSpace: "srgb" } as ImageData;
};
const alphaAt = (image: ImageData, x: number, y: number) =>
  image.data[(y * image.width + x) * 4 + 3];

describe("skin textures", () => {
  it("lays the head's faces out on the skin grid", () => {
    expect(boxFaceRects(0, 0, 8, 8, 8)).toEqual([
      { x: 16, y: 8, width: 8, height: 8 },
      { x: 0, y: 8, width: 8, height: 8 },
      { x: 8, y: 0, width: 8, height: 8 },
      { x: 16, y: 0, width: 8, height: 8 },
      { x: 8, y: 8, width: 8, height: 8 },
      { x: 24, y: 8, width: 8, height: 8 },
    ]);
  });

  it.each([
    [64, 64, { k: 1, legacy: false }],
    [64, 32, { k: 1, legacy: true }],
    [128, 64, { k: 2, legacy: true }],
    [1024, 1024, { k: 16, legacy: false }],
  ])("accepts a %i × %i picture", (width, height, scale) => {
    expect(skinScale(width, height)).toEqual(scale);
  });

  it.each([
    [1088, 1088],
    [64, 128],
    [96, 96],
    [32, 32],
  ])("refuses a %i × %i picture", (width, height) => {
    expect(() => skinScale(width, height)).toThrow(BAD_DIMENSIONS);
  });

  it("drops the solid hat of a legacy skin and makes the base layer opaque", () => {
    const legacy = pixels(128, 255);
    for (let y = 0; y < 64; y++)
      for (let x = 0; x < 128; x++) legacy.data[(y * 128 + x) * 4 + 3] = y >= 32 ? 0 : 255;
    fixSkinAlpha(legacy, 2, true);
    expect(alphaAt(legacy, 80, 10)).toBe(0); // hat area, was solid
    expect(alphaAt(legacy, 10, 10)).toBe(255); // head base
    const modern = pixels(64, 0);
    fixSkinAlpha(modern, 1, false);
    expect([alphaAt(modern, 20, 50), alphaAt(modern, 4, 40), alphaAt(modern, 50, 5)]).toEqual([
      255, 0, 0,
    ]);
  });

  it("draws slim arms three wide and mirrors the right limbs of a legacy skin", () => {
    const slim = flatPieces(true, false, true);
    expect(slim[2]).toMatchObject({ source: { x: 44, width: 3 }, x: 1 });
    const legacy = flatPieces(true, true, false);
    expect(legacy).toHaveLength(6);
    expect(legacy[3]).toMatchObject({ source: { x: 44, y: 20, width: 4 }, x: 12, mirrored: true });
    expect(legacy[5]).toMatchObject({ source: { x: 4, y: 20 }, x: 8, mirrored: true });
  });

  it("counts rotations in degrees from the default view", () => {
    expect(rotationDegrees(-0.25)).toBe(0);
    expect(rotationDegrees(-0.25 + Math.PI)).toBe(180);
    expect(rotationDegrees(-0.25 - Math.PI / 12)).toBe(345);
  });
});
