import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, historyDay, hour, minute, openPanel, settle, startServer, noHistory } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);

const snapshot = (id, metrics, fetchedAt, extra = {}) => ({
  id,
  name: id,
  plan: "pro",
  color: "",
  initials: "",
  spendToday: null,
  metrics,
  fetchedAt,
  ...extra,
});

const lastPayload = (panel) => panel.sent("set_tray_summary").at(-1)?.args;

describe("rate limits", () => {
  test("a rate-limited read pauses usage until its retry time", async () => {
    const retryAt = T0 + 2 * minute;
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
      time: T0,
      reply: (cmd, _args, now) => {
        if (cmd === "refresh_provider") {
          return now < retryAt
            ? { ok: false, error: { code: "rate_limited", message: "The provider is limiting requests.", retryAt, lastSnapshot: null } }
            : { ok: true, value: snapshot("codex", [{ label: "Session", usedPercent: 30, resetAt: now + hour, periodMinutes: 300 }], now) };
        }
        if (cmd === "read_usage_history") return { ok: true, value: noHistory(now) };
        return { ok: true, value: null };
      },
    });
    const { page } = panel;
    await page.getByRole("button", { name: "Codex details" }).click();
    const reconnect = page.locator(".quick-reconnect");
    await reconnect.getByText("Usage paused. Retrying in 2m.").waitFor();
    assert.equal(await reconnect.getByRole("button", { name: "Waiting" }).isDisabled(), true);
    assert.equal(panel.sent("refresh_provider").length, 1);

    // Neither a forced refresh, nor focus, nor the wake event reads before the retry time.
    await page.getByRole("button", { name: "Refresh usage" }).click();
    await page.evaluate(() => window.dispatchEvent(new Event("tessaline-usage-wake")));
    await page.clock.runFor(2 * minute - 2_000);
    await settle(page);
    assert.deepEqual(panel.sent("refresh_provider").map((c) => c.now < retryAt), [true]);

    // One second after it, the engine reads again by itself.
    await page.clock.runFor(3_000);
    await page.getByText("70% left").first().waitFor();
    const reads = panel.sent("refresh_provider");
    assert.equal(reads.length, 2);
    assert.ok(reads[1].now >= retryAt + 1_000);
    await panel.close();
  });

  test("a rejection that carries the last snapshot shows the cached reading", async () => {
    const fetchedAt = T0 - 10 * minute;
    const last = snapshot("codex", [{ label: "Session", usedPercent: 40, resetAt: T0 + 3 * hour, periodMinutes: 300 }], fetchedAt);
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"], expandedCards: ["core:codex:codex"] },
      fixedTime: T0,
      reply: (cmd, _args, now) => {
        if (cmd === "refresh_provider") {
          return { ok: false, error: { code: "unavailable", message: "Codex did not answer.", retryAt: null, lastSnapshot: last } };
        }
        if (cmd === "read_usage_history") return { ok: true, value: noHistory(now) };
        return { ok: true, value: null };
      },
    });
    const { page } = panel;
    const card = page.locator("article.quick-provider[data-provider=codex]");
    await card.getByText("60% left").waitFor();
    assert.match(await card.locator(".quick-cache-notice").innerText(), /^Cached quotas from .+\. Refresh unavailable\.$/);
    assert.equal(await card.locator(".quick-meter.is-cached").count(), 1);
    assert.equal(
      await card.getByRole("progressbar").getAttribute("aria-label"),
      "Cached Codex Session remaining",
    );
    await settle(page);
    assert.deepEqual(lastPayload(panel), {
      summary: "Codex Session 60% left (cached) · Codex: usage lookup failed; Codex: cached usage",
      status: { provider: "codex", remaining: 60, cached: true, demo: false, warning: false },
    });
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });
});

describe("menu-bar summary", () => {
  const readings = {
    claude: (now) => [{ label: "Session", usedPercent: 10, resetAt: now + hour, periodMinutes: 300 }],
    codex: (now) => [
      { label: "Session", usedPercent: 22, resetAt: now + 219 * minute, periodMinutes: 300 },
      { label: "Weekly", usedPercent: 47, resetAt: now + 102 * hour, periodMinutes: 10080 },
    ],
    cursor: (now) => [{ label: "Monthly", usedPercent: 100, resetAt: now + 200 * hour }],
  };
  const reply = (cmd, args, now) => {
    if (cmd === "refresh_provider") return { ok: true, value: snapshot(args.providerId, readings[args.providerId](now), now) };
    if (cmd === "read_usage_history") return { ok: true, value: noHistory(now) };
    return { ok: true, value: null };
  };

  test("one reading", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
      fixedTime: T0,
      reply,
    });
    await panel.page.getByText("78% left").waitFor();
    await settle(panel.page);
    assert.deepEqual(lastPayload(panel), {
      summary: "Codex Session 78% left",
      status: { provider: "codex", remaining: 78, cached: false, demo: false, warning: false },
    });
    // Before the reading arrived the menu bar said it was reading.
    assert.deepEqual(panel.sent("set_tray_summary")[0].args, {
      summary: "Reading usage…",
      status: { provider: "codex", value: "…", cached: false, demo: false, warning: false },
    });
    await panel.close();
  });

  test("an exhausted window", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["cursor"], liveProviders: ["cursor"] },
      fixedTime: T0,
      reply,
    });
    await panel.page.getByText("0% left").first().waitFor();
    await settle(panel.page);
    assert.deepEqual(lastPayload(panel), {
      summary: "Cursor Monthly 0% left · Cursor: Monthly exhausted",
      status: { provider: "cursor", remaining: 0, cached: false, demo: false, warning: true },
    });
    await panel.close();
  });

  test("several providers with the rest counted", async () => {
    const panel = await openPanel(server.url, {
      settings: {
        ...consented,
        claudeLive: true,
        liveProviders: ["claude", "codex", "cursor"],
        trayProviders: 3,
        providerOrder: ["cursor", "codex", "claude"],
      },
      fixedTime: T0,
      reply,
    });
    await panel.page.getByText("90% left").first().waitFor();
    await settle(panel.page);
    assert.deepEqual(lastPayload(panel), {
      summary: "Cursor Monthly 0% left · Codex Session 78% left · Claude Session 90% left · Cursor: Monthly exhausted",
      status: { provider: "cursor", remaining: 0, cached: false, demo: false, warning: true },
      items: [
        { provider: "cursor", remaining: 0, cached: false, demo: false, warning: true },
        { provider: "codex", remaining: 78, cached: false, demo: false, warning: false },
        { provider: "claude", remaining: 90, cached: false, demo: false, warning: false },
      ],
      more: 0,
    });
    await panel.close();
  });
});

describe("recorded history", () => {
  test("a provider's page shows the recorded device activity of its history", async () => {
    // Ten days ending today; the logs start on the seventh, so three days are not recorded.
    const dates = Array.from({ length: 10 }, (_, i) => `2026-03-${String(i + 1).padStart(2, "0")}`);
    const day = historyDay;
    const history = (now) => ({
      periodDays: 10,
      available: true,
      partial: true,
      recordCount: 40,
      scannedAt: now,
      today: "2026-03-10",
      coverageStart: "2026-03-04",
      rateTableDate: "2026-02-01",
      days: dates.map((date, i) =>
        i < 3
          ? day(date, 0, null)
          : i === 8
            ? day(date, 2_000, 0, { unpricedTokens: 2_000, unpricedModels: { "mystery-1": 2_000 } })
            : day(date, 1_500, 0.5),
      ),
      models: [
        { name: "codex-large", totalTokens: 9_000 },
        { name: "mystery-1", totalTokens: 2_000 },
      ],
    });
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
      fixedTime: T0,
      reply: (cmd, _args, now) => {
        if (cmd === "refresh_provider") {
          return { ok: true, value: snapshot("codex", [{ label: "Session", usedPercent: 30, resetAt: now + hour, periodMinutes: 300 }], now) };
        }
        if (cmd === "read_usage_history") return { ok: true, value: history(now) };
        return { ok: true, value: null };
      },
    });
    const { page } = panel;
    await page.getByRole("button", { name: "Codex details" }).click();
    const block = page.getByRole("region", { name: "Recorded device activity" });
    await block.waitFor();
    const totals = block.locator(".quick-usage-totals");
    assert.deepEqual(await totals.locator("dt").allInnerTexts(), ["Today", "Yesterday", "Since Mar 4"]);
    assert.deepEqual(await totals.locator("dd").allInnerTexts(), ["~$0.50 · 1.5K tokens", "2K tokens", "~$3.00 · 11K tokens"]);
    assert.equal(await totals.locator("dd").nth(2).getAttribute("title"), "11,000 recorded tokens; estimated API value $3.00");
    await block.getByText("Excludes 2,000 tokens from models without a known price.").waitFor();
    assert.equal(await block.locator(".quick-unpriced-models summary").innerText(), "Unpriced models");

    const chart = block.getByRole("img", { name: "Recorded token usage since Mar 4: 11,000 tokens; 3 earlier days not recorded" });
    assert.equal(await chart.locator("span").count(), 10);
    assert.equal(await chart.locator("span.unrecorded").count(), 3);
    assert.equal(await chart.locator("span").first().getAttribute("title"), "Mar 1: Not recorded");
    assert.equal(await chart.locator("span").last().getAttribute("title"), "Mar 10: 1,500 tokens");

    const models = block.getByRole("region", { name: "Model usage" });
    assert.deepEqual(await models.locator("li").allInnerTexts(), ["codex-large\n81.8%", "mystery-1\n18.2%"]);
    const note = block.locator("details.quick-data-note").last();
    assert.equal(await note.locator("summary").innerText(), "Est. API value · This device · Since Mar 4 · Partial");
    const noteText = await note.locator("p").textContent();
    assert.match(noteText, /^Local session logs across sign-ins in this profile\. .* Some logs could not be included\. 3 days in this window have no local logs/);
    assert.match(noteText, /Rate table updated Feb 1, 2026\. Cached-input discounts/);
    assert.match(noteText, /Scanned .+\.$/);
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });
});
