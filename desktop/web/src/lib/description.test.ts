import { describe, expect, it } from "vitest";
import { normaliseImageAddress, readVideoEmbed, renderProjectDescription } from "./description";

const render = (body: string, provider: "modrinth" | "curseforge" = "curseforge") => {
  const holder = document.createElement("div");
  holder.innerHTML = renderProjectDescription(body, provider);
  return holder;
};

describe("description rendering", () => {
  it("keeps nothing of a hostile description that could run, reach out or escape its box", () => {
    const view = render(`
      <p onclick="steal()" style="position:fixed;top:0;color:red;font-size:90px">Hello</p>
      <a href="javascript:alert(1)">script link</a>
      <script>alert(1)</script>
      <iframe src="https://evil.example/embed/abcdefghijk"></iframe>
      <img src="http://192.168.1.1/x.png" alt="router">
      <img src="https://printer.local/x.png" alt="printer">
      <img src="https://cdn.modrinth.com/data/a/b.png" onerror="steal()">
      <svg><a xlink:href="javascript:alert(1)">x</a></svg>
      <form action="https://evil.example"><input name="q"></form>`);
    const html = view.innerHTML;
    expect(html).not.toMatch(/onclick|onerror|javascript:|<script|<svg|<form|<input|evil\.example/);
    expect(view.querySelector("p")!.getAttribute("style")).toBe("color: red;");
    expect(view.textContent).toContain("script link");
    expect(view.textContent).toContain("router");
    expect(view.querySelectorAll("img")).toHaveLength(1);
    expect(view.querySelector("img")!.getAttribute("src")).toBe(
      "https://cdn.modrinth.com/data/a/b.png",
    );
    expect(view.querySelector("img")!.getAttribute("referrerpolicy")).toBe("no-referrer");
  });

  it("turns a video embed into a player placeholder and splits the link around it", () => {
    const view = render(
      '<a href="https://example.com/page"><iframe src="//www.youtube.com/embed/dQw4w9WgXcQ?start=007" width="1920" height="1080"></iframe> after</a>',
    );
    const placeholder = view.querySelector<HTMLElement>(".project-video")!;
    expect(placeholder.dataset.video).toBe("dQw4w9WgXcQ?start=7");
    expect(placeholder.style.width).toBe("1920px");
    expect(placeholder.querySelector("a")!.getAttribute("href")).toBe(
      "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=7",
    );
    const links = [...view.children].map(
      (child) => child.tagName + (child.textContent ?? "").trim(),
    );
    expect(links).toEqual(["SPANWatch on YouTube", "A" + "after"]);
  });

  it.each([
    ["https://www.youtube.com/embed/short", undefined],
    ["https://www.youtube.com:444/embed/dQw4w9WgXcQ", undefined],
    ["https://vimeo.com/embed/dQw4w9WgXcQ", undefined],
    ["https://youtube-nocookie.com/embed/dQw4w9WgXcQ/?end=30", "dQw4w9WgXcQ?end=30"],
  ])("reads the embed %s", (address, path) => {
    expect(readVideoEmbed(address)?.path).toBe(path);
  });

  it.each([
    [
      "//example.com/a.png",
      "https://wsrv.nl/?url=https%3A%2F%2Fexample.com%2Fa.png&output=webp&n=-1&maxage=1d",
    ],
    [
      "https://images.weserv.nl/?url=ssl:example.com/a.png&w=200",
      "https://wsrv.nl/?w=200&url=https%3A%2F%2Fexample.com%2Fa.png&output=webp&n=-1&maxage=1d",
    ],
    ["https://imgur.com/abc123.png", "https://i.imgur.com/abc123.png"],
    ["https://cdn-raw.modrinth.com/data/x/y.png", "https://cdn.modrinth.com/data/x/y.png"],
    ["http://example.com/a.png", undefined],
    ["https://localhost/a.png", undefined],
    ["https://10.0.0.1/a.png", undefined],
    ["https://wsrv.nl/?url=wsrv.nl/x.png", undefined],
  ])("loads the picture %s from %s", (address, expected) => {
    expect(normaliseImageAddress(address)).toBe(expected);
  });

  it("rewrites sizes, floats, spoilers and CurseForge link-outs", () => {
    const view = render(`
      <img src="https://media.forgecdn.net/a.png" width="100%" height="300px">
      <table><tr><td width="40">x</td></tr></table>
      <div class="spoiler" data-title=" Recipes ">inside</div>
      <div class="spoiler">hidden</div>
      <p style="float:left">floated</p>
      <a href="/linkout?remoteUrl=https%253a%252f%252fexample.com">out</a>`);
    const image = view.querySelector("img")!;
    expect(image.hasAttribute("width")).toBe(false);
    expect(image.getAttribute("height")).toBe("300");
    expect(view.querySelector("td")!.hasAttribute("width")).toBe(false);
    expect([...view.querySelectorAll("summary")].map((summary) => summary.textContent)).toEqual([
      "Recipes",
      "Spoiler",
    ]);
    expect(
      view.querySelector("details > .description-accordion-panel > div > div")!.textContent,
    ).toContain("inside");
    expect(view.querySelector("p")!.style.float).toBe("left");
    expect(view.querySelector("a")!.getAttribute("href")).toMatch(
      /^https:\/\/www\.curseforge\.com\/linkout\?/,
    );
    expect(
      render('<p style="float:left">x</p>', "modrinth").querySelector("p")!.hasAttribute("style"),
    ).toBe(false);
  });

  it("unwraps fragment and relative links of Modrinth Markdown", () => {
    const view = render("[top](#top) [rel](/mod/x) [ok](https://modrinth.com/mod/x)", "modrinth");
    expect([...view.querySelectorAll("a")].map((link) => link.textContent)).toEqual(["ok"]);
    expect(view.querySelector("a")!.getAttribute("rel")).toBe("noopener noreferrer");
  });
});
