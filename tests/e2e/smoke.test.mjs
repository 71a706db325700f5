// The launcher's real window, driven as a player would.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { start } from "./webdriver.mjs";

const binary = process.env.ORVANE_E2E_BINARY;
const shots = process.env.ORVANE_E2E_SCREENSHOTS;

test("the launcher opens its home view with a way to sign in", async () => {
  const session = await start({ binary });
  try {
    const title = await session.until(
      "return document.querySelector('h1, h2')?.textContent || null",
      { what: "a heading" },
    );
    assert.ok(title.length > 0);
    const signIn = await session.until(
      "return [...document.querySelectorAll('button')].some(b => /Sign in/.test(b.textContent))",
      { what: "the Sign in button" },
    );
    assert.ok(signIn);
    if (shots) writeFileSync(`${shots}/home.png`, await session.screenshot());
  } finally {
    await session.end();
  }
});
