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
    // Whole-launcher cases run for seconds; leave room for a loaded machine.
    testTimeout: 30_000,
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
