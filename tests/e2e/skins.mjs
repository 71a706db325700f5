// What the wardrobe's end-to-end tests do with its skin form.

/** Hands `bytes` to the page's file input as the file chooser would, named `name`. */
export function choose(session, selector, name, bytes) {
  return session.execute(
    `const [selector, name, bytes] = arguments;
     const input = document.querySelector(selector);
     const transfer = new DataTransfer();
     transfer.items.add(new File([new Uint8Array(bytes)], name, { type: "image/png" }));
     input.files = transfer.files;
     input.dispatchEvent(new Event("change", { bubbles: true }));
     return true;`,
    [selector, name, [...bytes]],
  );
}

/** Gives the open skin form a file that is no skin, and waits for the form to refuse it. */
export async function offerNotASkin(session) {
  await choose(
    session,
    ".skin-form input[type=file]",
    "notes.png",
    Buffer.from("GIF89a..."),
  );
  await session.untilText("Choose a 64 × 64 or 64 × 32 Minecraft skin PNG.", {
    what: "the refusal of a file that is no skin",
  });
}
