import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { assetsPlugin } from "./build/assets-plugin";

export default defineConfig({
  plugins: [react(), assetsPlugin()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The page's policy allows no inline script: keep every script an external file.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1200,
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./vitest.setup.ts"],
    // Whole-launcher cases run for seconds, and several times longer on a loaded machine; the
    // limits only bound a case that hangs.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
