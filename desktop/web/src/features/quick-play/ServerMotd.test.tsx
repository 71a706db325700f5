import { render } from "@testing-library/react";
import { ServerMotd } from "./QuickPlayCard";

const nested = (levels: number): unknown => {
  let node: unknown = { text: `d${levels}` };
  for (let level = levels - 1; level >= 0; level--) node = { text: `d${level} `, extra: [node] };
  return node;
};

/** What a card shows: the text, and every element and attribute the message put there. */
function shown(description: unknown) {
  const { container } = render(<ServerMotd description={description} />);
  const block = container.querySelector(".server-motd")!;
  const elements = Array.from(block.querySelectorAll("*"));
  return {
    text: block.textContent ?? "",
    tags: new Set(elements.map((element) => element.tagName)),
    attributes: new Set(elements.flatMap((element) => element.getAttributeNames())),
    spans: block.querySelectorAll("span").length,
  };
}

describe("a hostile server's message of the day", () => {
  it.each([
    ["markup in plain text", "<img src=x onerror=alert(1)>§c<b>red</b>"],
    ["markup in components", { text: "<script>x()</script>", extra: [{ text: "<a href=y>" }] }],
    ["a click action", { text: "go", clickEvent: { action: "open_url", value: "https://x" } }],
    ["a prototype key", JSON.parse('{"__proto__": {"text": "polluted"}, "text": "plain"}')],
  ])("shows %s only as text", (_case, description) => {
    const card = shown(description);
    expect(card.tags).toEqual(new Set(["DIV", "SPAN"]));
    expect([...card.attributes].sort()).toEqual(["style"]);
    expect(card.text).not.toContain("polluted");
    expect(({} as Record<string, unknown>).text).toBeUndefined();
  });

  it("keeps its budgets: 8192 units read per text, 2048 characters shown", () => {
    const longText = shown("a".repeat(100_000));
    expect(longText.text).toHaveLength(2048);
    // Text beyond the first 8192 units of a string is never read.
    expect(shown(`${"§r".repeat(4096)}beyond`).text).toBe("");
    expect(shown(`${"§r".repeat(4093)}within!`).text).toBe("within");
  });

  it("reads 256 nodes and 17 levels at most, and never fails", () => {
    const many = shown({
      text: "",
      extra: Array.from({ length: 5000 }, (_, i) => ({ text: `${i},` })),
    });
    expect(many.text.split(",").filter(Boolean)).toHaveLength(255);
    const deep = shown(nested(40));
    expect(deep.text).toContain("d16");
    expect(deep.text).not.toContain("d17");
    const hopeless = shown(nested(100_000));
    expect(hopeless.spans).toBeLessThanOrEqual(256);
  });
});
