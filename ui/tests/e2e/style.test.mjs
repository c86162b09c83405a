import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { codexSnapshot, consented, historyDay, hour, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
  mkdirSync("test-results/style", { recursive: true });
});
after(() => server?.close());

// Mid-day local time, so that "today" is the same day in every time zone of the runner.
const T0 = new Date(2026, 2, 10, 12, 0, 0).getTime();

const day = historyDay;

// Ten days whose logs start today: nine days are not recorded, yesterday among them.
const history = (now) => ({
  periodDays: 10,
  available: true,
  partial: false,
  recordCount: 3,
  scannedAt: now,
  today: "2026-03-10",
  coverageStart: "2026-03-10",
  days: Array.from({ length: 10 }, (_, i) => day(`2026-03-${String(i + 1).padStart(2, "0")}`, i === 9 ? 1_500 : 0, i === 9 ? 0.5 : 0)),
  models: [{ name: "codex-large", totalTokens: 1_500 }],
});

const snapshot = (now) =>
  codexSnapshot(now, [
    { label: "Session", usedPercent: 85, resetAt: now + 2 * hour, periodMinutes: 300 },
    { label: "Weekly", usedPercent: 60, resetAt: now + 50 * hour, periodMinutes: 10_080 },
  ]);

const style = (locator, property) => locator.evaluate((el, name) => getComputedStyle(el)[name], property);

describe("visual style", () => {
  test("the history chart, its unrecorded days, stacked alerts and the app mark", async () => {
    for (const theme of ["light", "dark"]) {
      const panel = await openPanel(server.url, {
        settings: {
          ...consented,
          theme,
          enabled: ["codex"],
          liveProviders: ["codex"],
          alerts: [
            { key: "rule-1", providerId: "codex", threshold: 80, enabled: true },
            { key: "rule-2", providerId: "codex", threshold: 50, enabled: true },
          ],
        },
        fixedTime: T0,
        reply: (cmd, _args, now) => {
          if (cmd === "refresh_provider") return { ok: true, value: snapshot(now) };
          if (cmd === "read_usage_history") return { ok: true, value: history(now) };
          return { ok: true, value: null };
        },
      });
      try {
        const { page } = panel;
        await page.setViewportSize({ width: 360, height: 900 });
        await page.getByRole("button", { name: "Codex details" }).click();
        const block = page.getByRole("region", { name: "Recorded device activity" });
        await block.waitFor();

        // An unrecorded day says so in words, as a value and as a tooltip; a bar's label is a day.
        const totals = block.locator(".quick-usage-totals dd");
        assert.deepEqual(await totals.allInnerTexts(), ["~$0.50 · 1.5K tokens", "Not recorded", "~$0.50 · 1.5K tokens"]);
        assert.equal(await totals.nth(0).getAttribute("title"), "1,500 recorded tokens");
        assert.equal(await totals.nth(1).getAttribute("title"), "Not recorded");
        const chart = block.locator(".quick-sparkbars");
        assert.equal(await chart.locator("span.unrecorded").count(), 9);
        assert.equal(await chart.locator("span").nth(1).getAttribute("title"), "Mar 2: Not recorded");
        assert.equal(await chart.locator("span").last().getAttribute("title"), "Mar 10: 1,500 tokens");

        // The chart of a detailed card is 28 px; unrecorded days are hatched at 135° over its full height.
        assert.equal(await style(chart, "height"), "28px");
        const unrecorded = chart.locator("span.unrecorded").first();
        assert.match(await style(unrecorded, "backgroundImage"), /^repeating-linear-gradient\(135deg, /);
        assert.equal(await style(unrecorded, "opacity"), "0.35");
        assert.equal(await style(unrecorded, "height"), "28px");

        // Two alerts, stacked 8 px apart, each a bordered box with its dismiss button beside the text.
        const alerts = page.locator(".usage-alerts");
        await alerts.locator(".notice").nth(1).waitFor();
        assert.deepEqual(await alerts.locator(".notice p").allInnerTexts(), [
          "Codex: Session is 85% used (alert at 80%).",
          "Codex: Session is 85% used (alert at 50%).",
          "Codex: Weekly is 60% used (alert at 50%).",
        ]);
        assert.equal(await style(alerts, "rowGap"), "8px");
        const first = alerts.locator(".notice").first();
        assert.equal(await style(first, "borderTopLeftRadius"), "8px");
        assert.equal(await style(first, "borderTopStyle"), "solid");
        const [text, button] = await Promise.all([first.locator("p").boundingBox(), first.getByRole("button").boundingBox()]);
        assert.ok(button.x > text.x && Math.abs(button.y - text.y) < text.height, "the dismiss button stands beside the text");

        // The rail's mark is the application's drawing and has loaded.
        const mark = page.locator(".quick-rail .app-mark");
        assert.equal(await mark.evaluate((img) => img.complete && img.naturalWidth > 0), true);

        await settle(page);
        await page.screenshot({ path: `test-results/style/${theme}-history-and-alerts.png`, fullPage: true });
        assert.deepEqual(panel.problems, []);
      } finally {
        await panel.close();
      }
    }
  });

  test("the application mark", async () => {
    const panel = await openPanel(server.url, { settings: { ...consented, enabled: [] }, fixedTime: T0 });
    try {
      const { page } = panel;
      await page.setViewportSize({ width: 160, height: 160 });
      await page.setContent(`<body style="margin:0;background:#888"><img src="${server.url}mark.svg" width="128" height="128" style="margin:16px"></body>`);
      await page.locator("img").evaluate((img) => img.decode());
      await page.screenshot({ path: "test-results/style/mark.png" });
      // The dark square at its centre, the yellow arc on the right.
      const colour = (x, y) =>
        page.evaluate(
          ([px, py]) => {
            const img = document.querySelector("img");
            const canvas = Object.assign(document.createElement("canvas"), { width: 128, height: 128 });
            const context = canvas.getContext("2d");
            context.drawImage(img, 0, 0, 128, 128);
            return [...context.getImageData(px, py, 1, 1).data.slice(0, 3)];
          },
          [x, y],
        );
      assert.deepEqual(await colour(64, 64), [0x1b, 0x1b, 0x1e]);
      assert.deepEqual(await colour(98, 64), [0xef, 0xd8, 0x5c]);
    } finally {
      await panel.close();
    }
  });
});

describe("first paint", () => {
  // Until the page's script has run, the panel shows the background of the system's colour scheme.
  for (const [colorScheme, background] of [
    ["light", "rgb(245, 245, 246)"],
    ["dark", "rgb(34, 34, 37)"],
  ]) {
    test(`the ${colorScheme} background shows before the script runs`, async () => {
      const panel = await openPanel(server.url, {
        settings: consented,
        panelState: null,
        beforeOpen: async (page) => {
          await page.emulateMedia({ colorScheme });
          await page.route(/\/assets\/index-[^/]*\.js$/, (route) => route.abort());
        },
      });
      try {
        const { page } = panel;
        assert.equal(await page.locator("#root").innerHTML(), "");
        assert.equal(await style(page.locator("html"), "backgroundColor"), background);
        await page.screenshot({ path: `test-results/style/before-script-${colorScheme}.png` });
        assert.deepEqual(
          panel.problems.filter((problem) => !/Failed to load resource/.test(problem)),
          [],
        );
      } finally {
        await panel.close();
      }
    });
  }
});
