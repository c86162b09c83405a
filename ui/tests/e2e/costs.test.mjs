import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { consented, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

// Mid-day local time, so that "today" is the same day in every time zone of the runner.
const T0 = new Date(2026, 2, 10, 12, 0, 0).getTime();

function day(date, totalTokens, estimatedCostUsd, extra = {}) {
  return { date, inputTokens: totalTokens, cachedInputTokens: 0, cacheWriteTokens: 0, outputTokens: 0, totalTokens, unpricedTokens: 0, estimatedCostUsd, unpricedModels: {}, ...extra };
}
const history = (days, extra = {}) => ({
  periodDays: 30,
  available: true,
  partial: false,
  recordCount: days.length,
  scannedAt: T0,
  today: "2026-03-10",
  rateTableDate: "2026-02-01",
  days,
  models: [],
  ...extra,
});

// Codex fully priced; Claude with a model that has no price.
const histories = {
  codex: history([day("2026-03-08", 100, 1), day("2026-03-09", 2_000, 2.5), day("2026-03-10", 4_000, 1.25)], { coverageStart: "2026-03-09" }),
  claude: history([
    day("2026-03-08", 500, 0.5),
    day("2026-03-09", 3_000, 0.75, { unpricedTokens: 1_000, unpricedModels: { "=mystery-model": 1_000 } }),
    day("2026-03-10", 1_200, 0, { unpricedTokens: 1_200, unpricedModels: { "=mystery-model": 1_200 } }),
  ]),
};

const settings = { ...consented, enabled: ["claude", "codex"], liveProviders: ["claude", "codex"] };
const reply = (cmd, args) => {
  if (cmd === "read_usage_history") return { ok: true, value: histories[args.providerId] };
  if (cmd === "refresh_provider") return { ok: false, error: "Usage limits could not be read." };
  return { ok: true, value: null };
};

describe("costs", () => {
  test("totals per range, the priced-only line, the unpriced list and the rate table", async () => {
    const panel = await openPanel(server.url, { settings, reply, fixedTime: T0 });
    const { page } = panel;
    await page.getByRole("button", { name: "Costs", exact: true }).click();
    const group = page.getByRole("group", { name: "Cost date range" });
    const total = page.locator(".quick-cost-total");
    const expected = {
      Today: ["Today estimated API value: $1.25", "Total includes priced providers only."],
      Yesterday: ["Yesterday estimated API value: $3.25", "From recorded token usage"],
      "30 Days": ["30 Days estimated API value: $5.00", "From recorded token usage"],
    };
    for (const [range, [label, line]] of Object.entries(expected)) {
      await group.getByRole("button", { name: range }).click();
      assert.equal(await group.getByRole("button", { name: range }).getAttribute("aria-pressed"), "true");
      await page.getByRole("group", { name: label }).waitFor();
      assert.equal(await total.locator(".quick-cost-line").innerText(), line, range);
    }
    const rows = async () => (await page.locator(".quick-cost-breakdown li").allInnerTexts()).map((row) => row.replace(/\s+/g, " ").trim());
    // Codex's records start later than the window: its row says since when.
    assert.deepEqual(await rows(), ["Claude Last 3 days $1.25", "Codex Since Mar 9 $3.75"]);
    const notes = page.locator(".quick-cost-notes");
    await notes.getByText("Excludes 2,200 tokens from models without a known price.").waitFor();
    await notes.getByText("Unpriced models · Claude").click();
    await notes.getByText("=mystery-model · 2,200 tokens").waitFor();
    await notes.getByText("Rate table updated Feb 1, 2026.").waitFor();
    // Today Claude has only tokens without a price: no value, and the total says so.
    await group.getByRole("button", { name: "Today" }).click();
    assert.deepEqual(await rows(), ["Claude 1.2K recorded tokens Not priced", "Codex $1.25"]);
    await page.screenshot({ path: "test-results/costs.png" });
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });
});

describe("usage export", () => {
  const openExports = async (options) => {
    const panel = await openPanel(server.url, { settings, reply, fixedTime: T0, ...options });
    await panel.page.getByRole("button", { name: "Settings", exact: true }).click();
    await panel.page.getByRole("button", { name: "Export CSV" }).waitFor();
    await settle(panel.page);
    return panel;
  };

  test("CSV and JSON go to the shell's save command", async () => {
    const panel = await openExports({
      reply: (cmd, args) => (cmd === "save_usage_export" ? { ok: true, value: args.format === "csv" } : reply(cmd, args)),
    });
    const { page } = panel;
    await page.getByRole("button", { name: "Export CSV" }).click();
    await page.getByText("Export created. Keep it private if it contains personal information.").waitFor();
    await page.getByRole("button", { name: "Export JSON" }).click();
    await page.getByText("Export cancelled.").waitFor();
    const [csv, json] = panel.sent("save_usage_export").map((call) => call.args);
    assert.equal(csv.format, "csv");
    assert.ok(csv.content.startsWith('\uFEFF"mode","provider","account","date","recorded",'));
    const lines = csv.content.split("\r\n");
    assert.equal(lines.at(-1), "", "every row ends with CRLF");
    assert.ok(lines.includes('"live","codex","Default local profile","2026-03-08","false","","","","","","","","false","Selected local profile on this device; not account-wide billing"'));
    assert.ok(lines.includes('"live","claude","Default local profile","2026-03-10","true","1200","0","0","0","1200","1200","","false","Selected local profile on this device; not account-wide billing"'));
    const file = JSON.parse(json.content);
    assert.deepEqual(Object.keys(file), ["formatVersion", "appVersion", "exportedAt", "mode", "scope", "notes", "providers"]);
    const codexDay = file.providers.find((p) => p.provider === "codex").history.days[0];
    assert.deepEqual(codexDay, {
      date: "2026-03-08",
      recorded: false,
      inputTokens: null,
      cachedInputTokens: null,
      cacheWriteTokens: null,
      outputTokens: null,
      totalTokens: null,
      estimatedCostUsd: null,
      unpricedTokens: null,
    });
    await panel.close();
  });

  test("a save the shell cannot do reads as a failure", async () => {
    const panel = await openExports({
      reply: (cmd, args) => (cmd === "save_usage_export" ? { ok: false, error: "Command save_usage_export is not available in this build" } : reply(cmd, args)),
    });
    await panel.page.getByRole("button", { name: "Export JSON" }).click();
    await panel.page.getByText("Export could not be saved. Please try again.").waitFor();
    await panel.close();
  });

  test("the preview downloads the sample data's exports with the bytes the shell would be sent", async () => {
    const panel = await openPanel(server.url, { settings: consented, fixedTime: T0, bridge: false });
    try {
      const { page } = panel;
      // Demo mode has one way in: the connections page of the preview.
      await page.getByRole("button", { name: "Connections", exact: true }).first().click();
      await page.getByRole("button", { name: "Connect Claude" }).click();
      await page.getByRole("dialog", { name: "Connect in the desktop app." }).getByRole("button", { name: "Explore sample data" }).click();
      await page.getByRole("button", { name: "Settings", exact: true }).click();
      await page.evaluate(() => {
        window.__blobTypes = [];
        const create = URL.createObjectURL;
        URL.createObjectURL = (blob) => {
          window.__blobTypes.push(blob.type);
          return create(blob);
        };
      });
      const downloads = {};
      for (const format of ["csv", "json"]) {
        const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: `Export ${format.toUpperCase()}` }).click()]);
        assert.equal(download.suggestedFilename(), `Tessaline-demo-2026-03-10.${format}`);
        downloads[format] = readFileSync(await download.path());
        await page.getByText("Export created. Keep it private if it contains personal information.").waitFor();
      }
      assert.deepEqual(await page.evaluate(() => window.__blobTypes), ["text/csv;charset=utf-8", "application/json"]);
      assert.deepEqual([...downloads.csv.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
      assert.match(downloads.csv.toString("utf8"), /\r\n"demo","claude",/);
      assert.equal(JSON.parse(downloads.json.toString("utf8")).mode, "demo");

      // The same exports through the shell's save command carry the same bytes.
      await page.evaluate(() => {
        window.webkit = { messageHandlers: { tessaline: { postMessage: window.__tessalinePost } } };
      });
      for (const format of ["csv", "json"]) await page.getByRole("button", { name: `Export ${format.toUpperCase()}` }).click();
      await settle(page);
      const sent = panel.sent("save_usage_export").map((call) => call.args);
      assert.deepEqual(sent.map((args) => args.format), ["csv", "json"]);
      for (const { format, content } of sent) assert.ok(Buffer.from(content, "utf8").equals(downloads[format]), format);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });
});
