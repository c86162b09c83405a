// The page's first paint in Chromium against a one-line reference page, loaded alike in the
// same run, with the script bytes each one loads.
//
//   node bench/page_first_paint.mjs [--runs N] [--dist DIR]
//
// Serves DIR (default ui/dist, run `cd ui && npm run build` first) and the reference page on
// 127.0.0.1 with the shell's content-security policy. Each load gets a fresh browser context
// (nothing cached) with consent given and a desktop bridge that answers at once, so the page
// shows its overview as in the panel. Prints the median of N loads (default 9) of first paint
// (the background), first contentful paint and the script bytes (as served and gzipped).
import { readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { gzipSync } from "node:zlib";

const repo = fileURLToPath(new URL("..", import.meta.url));
const { chromium } = createRequire(join(repo, "ui", "package.json"))("playwright-core");

const { values: options } = parseArgs({
  options: { runs: { type: "string", default: "9" }, dist: { type: "string", default: join(repo, "ui", "dist") } },
});
const runs = Number(options.runs);
const dist = resolve(options.dist) + "/";

// The policy the shell sends with every page response (src/shell/app_context.h).
const policy =
  "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self'; script-src 'self'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
const reference = '<!doctype html><html lang="en"><title>Reference</title><p>Tessaline</p></html>';
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".txt": "text/plain" };

function serve() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^\/+/, "");
    const headers = (type) => ({ "Content-Type": `${type}; charset=utf-8`, "Content-Security-Policy": policy, "Cache-Control": "no-store" });
    if (path === "reference.html") {
      response.writeHead(200, headers("text/html")).end(reference);
      return;
    }
    const file = join(dist, path === "" ? "index.html" : path);
    if (!file.startsWith(dist) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, headers(types[extname(file)] ?? "application/octet-stream")).end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

// Runs in the page before its scripts: consent given, every command answered with nothing.
function pageSetUp() {
  localStorage.setItem("tessaline.settings.v2", JSON.stringify({ legalVersion: "1.1-providers-7", enabled: [] }));
  window.webkit = { messageHandlers: { tessaline: { postMessage: async () => ({ ok: true, value: null }) } } };
}

async function load(browser, url) {
  const context = await browser.newContext({ viewport: { width: 420, height: 640 } });
  try {
    await context.addInitScript(pageSetUp);
    const page = await context.newPage();
    const scripts = [];
    page.on("response", (response) => {
      if (response.request().resourceType() === "script") scripts.push(response.body());
    });
    await page.goto(url);
    const paints = await page.evaluate(
      () =>
        new Promise((done) => {
          const seen = {};
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) seen[entry.name] = entry.startTime;
            if (seen["first-contentful-paint"] !== undefined) done(seen);
          }).observe({ type: "paint", buffered: true });
        }),
    );
    await page.waitForLoadState("networkidle");
    const bodies = await Promise.all(scripts);
    return {
      firstPaint: paints["first-paint"],
      contentfulPaint: paints["first-contentful-paint"],
      scriptBytes: bodies.reduce((sum, body) => sum + body.length, 0),
      gzippedBytes: bodies.reduce((sum, body) => sum + gzipSync(body).length, 0),
    };
  } finally {
    await context.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const results = { page: [], reference: [] };
  await load(browser, base); // warms the browser's own start-up out of the first figure
  for (let run = 0; run < runs; run += 1) {
    // Alternated, so that a change in the machine's load touches both alike.
    results.page.push(await load(browser, base));
    results.reference.push(await load(browser, `${base}reference.html`));
  }
  const row = (name, list) => {
    const figure = (key) => median(list.map((result) => result[key]));
    console.log(
      `${name.padEnd(10)} first paint ${figure("firstPaint").toFixed(0).padStart(5)} ms  ` +
        `first contentful paint ${figure("contentfulPaint").toFixed(0).padStart(5)} ms  ` +
        `scripts ${(figure("scriptBytes") / 1024).toFixed(1)} KiB (${(figure("gzippedBytes") / 1024).toFixed(1)} KiB gzipped)`,
    );
    return figure("contentfulPaint");
  };
  console.log(`median of ${runs} loads each, ${dist}`);
  const page = row("page", results.page);
  const ref = row("reference", results.reference);
  console.log(`first contentful paint: page / reference = ${(page / ref).toFixed(2)}`);
} finally {
  await browser.close();
  server.close();
}
