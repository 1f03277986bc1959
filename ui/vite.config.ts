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

// The text face is fetched with the document instead of when the first layout
// asks for it, so the first frame can be drawn with it (see main.tsx).
function preloadTextFace(): Plugin {
  return {
    name: "vorlane-preload-text-face",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const face = Object.keys(context.bundle ?? {}).find((name) =>
          /\/inter-latin-wght-normal-[^/]*\.woff2$/.test(name),
        );
        if (!face) return [];
        return [
          {
            tag: "link",
            attrs: { rel: "preload", href: `/${face}`, as: "font", type: "font/woff2", crossorigin: "" },
            injectTo: "head-prepend",
          },
        ];
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), fontLicences(), preloadTextFace()],
  // Root-absolute asset paths: the shell serves the page at the root of its own origin.
  base: "/",
  resolve: { alias: { "@fonts/": `${modules}@fontsource-variable/` } },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2021",
    // The engines the page runs in (WebKitGTK, WebView2). An older target has
    // the font stacks' system-ui spelled out as ten more families, each one a
    // font look-up before the page's first frame.
    cssTarget: ["chrome110", "safari16"],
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
