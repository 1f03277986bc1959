import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const modules = fileURLToPath(new URL("./node_modules/", import.meta.url));

// The fonts travel inside the program, so their licence travels with them.
function fontLicences(): Plugin {
  return {
    name: "vorlane-font-licences",
    apply: "build",
    generateBundle() {
      const text = ["inter", "jetbrains-mono"]
        .map((font) => `== ${font}\n\n${readFileSync(`${modules}@fontsource-variable/${font}/LICENSE`, "utf8")}`)
        .join("\n\n");
      this.emitFile({ type: "asset", fileName: "fonts-licence.txt", source: text });
    },
  };
}

export default defineConfig({
  plugins: [react(), fontLicences()],
  // Root-absolute asset paths: the shell serves the page at the root of its own origin.
  base: "/",
  resolve: { alias: { "@fonts/": `${modules}@fontsource-variable/` } },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2021",
    // Nothing inlined as data: URLs — the page's policy allows only its own origin.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    reportCompressedSize: false,
  },
  test: {
    environment: "jsdom",
    include: ["tests/unit/**/*.test.{ts,tsx}"],
    setupFiles: ["tests/unit/setup.ts"],
    restoreMocks: true,
  },
});
