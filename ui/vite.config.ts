/// <reference types="vitest/config" />
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";
// @ts-expect-error plain ES module without type declarations
import { buildNotices } from "./scripts/notices.mjs";

const uiDir = fileURLToPath(new URL(".", import.meta.url));
const noticesModule = "virtual:third-party-notices";

// Twelve hexadecimal digits naming the build: the commit it was built from.
function buildId(): string {
  if (process.env.TESSALINE_BUILD_ID && /^[0-9a-f]{12}$/.test(process.env.TESSALINE_BUILD_ID)) return process.env.TESSALINE_BUILD_ID;
  try {
    return execFileSync("git", ["rev-parse", "--short=12", "HEAD"], { cwd: uiDir, encoding: "utf8" }).trim();
  } catch {
    return "000000000000";
  }
}

// Emits the component notices as a content-hashed asset and lets the page import its path.
function thirdPartyNotices(): Plugin {
  let notices: { fileName: string; text: string } | undefined;
  const build = () => {
    if (!notices) {
      const text: string = buildNotices(uiDir);
      const hash = createHash("sha256").update(text).digest("hex").slice(0, 10);
      notices = { fileName: `assets/THIRD_PARTY_NOTICES-${hash}.txt`, text };
    }
    return notices;
  };
  return {
    name: "tessaline-third-party-notices",
    resolveId(id) {
      return id === noticesModule ? `\0${noticesModule}` : undefined;
    },
    load(id) {
      if (id !== `\0${noticesModule}`) return undefined;
      return `export default ${JSON.stringify(`/${build().fileName}`)};`;
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const { fileName, text } = build();
        if (req.url !== `/${fileName}`) return next();
        res.setHeader("Content-Type", "text/plain; charset=utf-8");
        res.end(text);
      });
    },
    generateBundle() {
      const { fileName, text } = build();
      this.emitFile({ type: "asset", fileName, source: text });
    },
  };
}

export default defineConfig({
  plugins: [react(), thirdPartyNotices()],
  define: {
    __TESSALINE_BUILD_ID__: JSON.stringify(buildId()),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
  },
  test: {
    include: ["tests/unit/**/*.test.{ts,tsx}"],
    environment: "node",
    // Clock texts in the tests are written for UTC.
    env: { TZ: "UTC" },
  },
});
