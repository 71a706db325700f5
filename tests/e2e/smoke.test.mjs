// The launcher's real window, driven as a player would.
import { test } from "node:test";
import assert from "node:assert/strict";
import { shoot, withLauncher } from "./launcher.mjs";

test("the launcher opens its home view with a way to sign in", async () => {
  await withLauncher({}, async (session) => {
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
    await shoot(session, "home");
  });
});
