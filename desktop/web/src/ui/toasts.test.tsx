import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { showToast, ToastHost } from "./feedback";

afterEach(cleanup);

const raise = (...args: Parameters<typeof showToast>) =>
  act(async () => {
    showToast(...args);
    await new Promise((resolve) => setTimeout(resolve, 50));
  });

describe("showToast", () => {
  it("folds a repeat into the toast still shown, unless it says more or offers an action", async () => {
    render(<ToastHost />);
    await raise("Couldn’t copy link address", { type: "error" });
    await raise("Couldn’t copy link address", { type: "error" });
    expect(screen.getAllByText("Couldn’t copy link address")).toHaveLength(1);

    await raise("Couldn’t launch Survival", { type: "error", description: "Java is missing" });
    await raise("Couldn’t launch Survival", { type: "error", description: "Sign in first" });
    expect(screen.getAllByText("Couldn’t launch Survival")).toHaveLength(2);

    const undo = { label: "Undo", onClick: () => undefined };
    await raise("Removed Sodium", { action: undo });
    await raise("Removed Sodium", { action: undo });
    expect(screen.getAllByText("Removed Sodium")).toHaveLength(2);
  });
});
