import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { codexSnapshot, consented, hour, minute, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);
const interval = 5 * minute;

const codex = (now, used = 22) =>
  codexSnapshot(now, [
    { label: "Session", usedPercent: used, resetAt: now + 219 * minute, periodMinutes: 300 },
    { label: "Weekly", usedPercent: 47, resetAt: now + 102 * hour, periodMinutes: 10080 },
  ]);
const noHistory = (now) => ({ available: false, partial: false, recordCount: 0, scannedAt: now, today: "2026-03-10", coverageStart: null, days: [], models: [] });
const reply = (cmd, _args, now) => {
  if (cmd === "refresh_provider") return { ok: true, value: codex(now) };
  if (cmd === "read_usage_history") return { ok: true, value: noHistory(now) };
  return { ok: true, value: null };
};

describe("inside Tessaline on Linux", () => {
  test("marks the page, tells the core the language, and hands it the next wake deadline", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
      fixedTime: T0,
      reply,
    });
    const { page } = panel;
    await page.getByText("78% left").waitFor();
    await settle(page);
    const classes = await page.evaluate(() => [...document.documentElement.classList].sort());
    assert.deepEqual(classes, ["native-linux", "tray-panel"]);
    assert.deepEqual(panel.sent("set_language").map((c) => c.args), [{ language: "en" }]);
    // Nothing scheduled while the first reads run; then the next regular read.
    assert.deepEqual(
      panel.sent("set_usage_wake").map((c) => c.args.deadline),
      [null, T0 + interval],
    );

    // The wake event catches up at once: due readers read, the clock ticks.
    const reads = panel.sent("refresh_provider").length;
    await page.clock.setFixedTime(T0 + interval);
    await page.evaluate(() => window.dispatchEvent(new Event("tessaline-usage-wake")));
    await settle(page);
    assert.equal(panel.sent("refresh_provider").length, reads + 1);
    assert.equal(panel.sent("read_usage_history").length, 2);
    assert.equal(panel.sent("set_usage_wake").at(-1).args.deadline, T0 + 2 * interval);
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });

  test("sizes the panel to its content and gives the settings page 850 px", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
      fixedTime: T0,
      reply,
    });
    const { page } = panel;
    await page.getByText("78% left").waitFor();
    await settle(page);
    const heights = () => panel.sent("resize_quick").map((c) => c.args.height);
    const overview = heights().at(-1);
    assert.ok(Number.isInteger(overview) && overview >= 302 && overview < 850, `overview height ${overview}`);
    await page.getByRole("button", { name: "Settings" }).click();
    await settle(page);
    assert.equal(heights().at(-1), 850);
    await page.getByRole("button", { name: "Overview", exact: true }).click();
    await settle(page);
    assert.equal(heights().at(-1), overview);
    await panel.close();
  });

  test("status lines at the end of the page fit the requested height", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex", "cursor"], liveProviders: ["codex", "cursor"], expandedCards: ["core:codex:codex"] },
      fixedTime: T0,
      reply: (cmd, args, now) =>
        cmd === "refresh_provider" && args.providerId === "cursor"
          ? {
              ok: false,
              // A failure with a last reading to show keeps its card's meters and names its reason in a status line.
              error: {
                code: "unavailable",
                message: "Usage limits could not be read.",
                retryAt: null,
                lastSnapshot: { ...codex(now - 10 * minute), id: "cursor", name: "Cursor", plan: "pro" },
              },
            }
          : cmd === "refresh_provider"
            ? { ok: true, value: { ...codex(now), metrics: [...codex(now).metrics, ...codex(now).metrics.map((m) => ({ ...m, label: `${m.label} (extra)` }))] } }
            : reply(cmd, args, now),
    });
    const { page } = panel;
    await page.locator(".quick-status-lines").waitFor();
    assert.ok(panel.sent("resize_quick").at(-1).args.height > 300, "the content must be taller than the smallest panel");
    await settle(page);
    const height = panel.sent("resize_quick").at(-1).args.height;
    await page.setViewportSize({ width: 420, height });
    await settle(page);
    const hidden = await page.locator(".quick-scroll").evaluate((scroll) => scroll.scrollHeight - scroll.clientHeight);
    assert.equal(hidden, 0, `${hidden} px of the page lie below the panel`);
    await panel.close();
  });

  // A failed first read is told once, on the connection's card, with the one action that can help;
  // the provider's page says and offers the same.
  const failures = [
    {
      name: "a passing failure gives the core's reason and a retry",
      error: { code: "unavailable", kind: "other", message: "Usage limits could not be read.", retryAt: null, lastSnapshot: null },
      text: "Usage limits could not be read.",
      action: "Retry",
    },
    {
      name: "a sign-in failure asks to connect",
      error: {
        code: "sign_in_required",
        kind: "sign_in",
        message: "Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may not provide plan quotas.",
        retryAt: null,
        lastSnapshot: null,
      },
      text: "Renew your Codex sign-in to see limits.",
      action: "Connect",
    },
    {
      name: "a missing CLI says how to get it",
      error: {
        code: "unavailable",
        kind: "cli_missing",
        message: "Install the official Codex CLI and sign in there to read quotas. Local history still works.",
        retryAt: null,
        lastSnapshot: null,
      },
      text: "The official Codex CLI is not installed. Install it (npm install -g @openai/codex), then refresh.",
      action: "Retry",
    },
  ];
  for (const [index, failure] of failures.entries()) {
    test(`a connection whose first read fails: ${failure.name}`, async () => {
      const panel = await openPanel(server.url, {
        settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
        fixedTime: T0,
        reply: (cmd, args, now) => (cmd === "refresh_provider" ? { ok: false, error: failure.error } : reply(cmd, args, now)),
      });
      const { page } = panel;
      try {
        const card = page.locator("article.quick-provider[data-provider=codex]");
        await card.getByText(failure.text).waitFor();
        await page.screenshot({ path: `test-results/first-read-failed-${index}.png` });
        // The fold toggle, then the one action.
        assert.deepEqual(await card.getByRole("button").allInnerTexts(), ["Codex", failure.action]);
        assert.equal(await page.locator(".quick-status-lines").count(), 0);
        assert.equal(await page.getByRole("button", { name: "Choose providers" }).count(), 0);
        if (failure.action === "Retry") {
          const before = panel.sent("refresh_provider").length;
          await card.getByRole("button", { name: "Retry" }).click();
          await settle(page);
          assert.equal(panel.sent("refresh_provider").length, before + 1);
        }

        await page.getByRole("button", { name: "Codex details" }).click();
        const row = page.locator("article.quick-detail .quick-reconnect");
        await row.waitFor();
        assert.equal(await row.getByText(failure.text).count(), 1);
        assert.deepEqual(await row.getByRole("button").allInnerTexts(), [failure.action]);
        await page.screenshot({ path: `test-results/first-read-failed-${index}-page.png` });
        assert.deepEqual(panel.problems, []);
      } finally {
        await panel.close();
      }
    });
  }

  test("lists low allowances first and opens the connection's page", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"] },
      fixedTime: T0,
      reply: (cmd, args, now) => (cmd === "refresh_provider" ? { ok: true, value: codex(now, 80) } : reply(cmd, args, now)),
    });
    const { page } = panel;
    const section = page.locator("section.low-allowances");
    await section.waitFor();
    assert.equal(await section.getByRole("heading").innerText(), "Low allowances");
    const entry = section.getByRole("button", { name: /Codex/ });
    assert.match((await entry.innerText()).replace(/\s+/g, " "), /Codex Session · Resets in 3h 39m 20% left/);
    await entry.click();
    await page.locator("article.quick-detail").waitFor();
    assert.equal(await page.locator(".quick-header h1").innerText(), "Codex");
    await page.screenshot({ path: "test-results/low-allowance-detail.png" });
    await panel.close();
  });
});

describe("outside Tessaline", () => {
  test("the browser preview shows no consent dialog and reads nothing", async () => {
    const panel = await openPanel(server.url, { bridge: false, fixedTime: T0 });
    const { page } = panel;
    await page.getByText("Keep your allowances in view.").waitFor();
    assert.equal(await page.getByRole("dialog").count(), 0);
    assert.deepEqual(await page.evaluate(() => [...document.documentElement.classList]), ["tray-panel"]);
    assert.equal(await page.getByRole("button", { name: "Costs" }).count(), 0);
    assert.deepEqual(panel.calls, []);
    await panel.close();
  });
});

describe("help page", () => {
  test("opens the licence with the component notices, and resets display preferences", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"], refreshMinutes: 30, pacing: true },
      fixedTime: T0,
      reply,
    });
    const { page } = panel;
    await page.getByRole("button", { name: "Help" }).click();
    assert.match(await page.locator(".quick-legal").innerText(), /Version 0\.1\.5 \([0-9a-f]{12}\)/);
    await page.getByRole("button", { name: "View license" }).click();
    const dialog = page.getByRole("dialog", { name: "License and notices" });
    await dialog.getByText("Third-party licenses and source links").click();
    const notices = dialog.getByRole("region", { name: "Third-party notices" });
    await notices.waitFor();
    assert.match(await notices.innerText(), /react-dom 19\./);
    assert.match(await dialog.locator(".notices-status").innerText(), /^Showing \d+ KB of \d+ KB$/);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Reset preferences" }).click();
    await page.getByRole("dialog", { name: "Reset preferences?" }).getByRole("button", { name: "Reset preferences" }).click();
    await page.getByText("Preferences reset. Connections, alerts and consent were kept.").waitFor();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")));
    assert.equal(stored.refreshMinutes, 5);
    assert.equal(stored.pacing, false);
    assert.equal(stored.legalVersion, "1.1-providers-7");
    assert.deepEqual(stored.liveProviders, ["codex"]);
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });
});
