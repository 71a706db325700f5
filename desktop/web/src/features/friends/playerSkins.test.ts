import { describe, expect, it } from "vitest";
import { PlayerSkinCache } from "./playerSkins";

describe("player skin cache", () => {
  function cache(answers: ((id: string) => Promise<{ url: string; model: "classic" } | null>)[]) {
    let time = 0;
    const asked: string[] = [];
    const skins = new PlayerSkinCache({
      playerSkin: (id) => {
        asked.push(id);
        return answers.shift()!(id);
      },
      decode: () => Promise.resolve(),
      now: () => time,
    });
    return { skins, asked, later: (ms: number) => (time += ms) };
  }

  it("shares one lookup between every head of the same player and keeps a skin 30 minutes", async () => {
    const { skins, asked, later } = cache([
      (id) => Promise.resolve({ url: `https://textures.example/${id}`, model: "classic" }),
      () => Promise.resolve(null),
    ]);
    const [a, b] = await Promise.all([skins.lookup("p"), skins.lookup("p")]);
    expect(a).toBe(b);
    later(29 * 60_000);
    expect((await skins.lookup("p")).url).toBe("https://textures.example/p");
    expect(asked).toEqual(["p"]);
    later(60_000);
    expect((await skins.lookup("p")).url).toBeNull();
    expect(asked).toEqual(["p", "p"]);
  });

  it("keeps the known skin through a failed lookup, for 2 minutes", async () => {
    const { skins, asked, later } = cache([
      () => Promise.resolve({ url: "https://textures.example/a", model: "classic" }),
      () => Promise.reject(new Error("offline")),
      () => Promise.resolve(null),
    ]);
    await skins.lookup("p");
    later(31 * 60_000);
    expect((await skins.lookup("p")).url).toBe("https://textures.example/a");
    later(119_000);
    await skins.lookup("p");
    expect(asked).toHaveLength(2);
    later(1_000);
    expect((await skins.lookup("p")).url).toBeNull();
  });
});
