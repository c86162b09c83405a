import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);
const label = "someone@example.com";
const folder = "/home/someone/.codex-work";

const history = {
  periodDays: 30,
  available: true,
  partial: false,
  recordCount: 4,
  scannedAt: T0,
  today: "2026-03-10",
  coverageStart: "2026-03-09",
  days: [{ date: "2026-03-10", inputTokens: 1, cachedInputTokens: 0, cacheWriteTokens: 0, outputTokens: 1, totalTokens: 4242, estimatedCostUsd: 7.77 }],
  models: [{ name: "gpt-5", totalTokens: 4242 }],
};

describe("diagnostics report", () => {
  test("the preview is the saved text; it holds states and ages but no label, folder or value", async () => {
    const saves = [];
    let answer = () => ({ ok: true, value: true });
    const panel = await openPanel(server.url, {
      settings: {
        ...consented,
        enabled: ["codex"],
        liveProviders: ["codex"],
        profiles: [{ key: "work", providerId: "codex", label, directory: folder, paused: false }],
      },
      fixedTime: T0,
      reply: (cmd, args) => {
        if (cmd === "refresh_provider")
          return {
            ok: true,
            value: {
              id: "codex",
              name: "Codex",
              plan: "Team plan",
              color: "",
              initials: "",
              spendToday: 7.77,
              metrics: [
                { label: "Session", usedPercent: 37.5, resetAt: T0 - 1, periodMinutes: 300 },
                { label: "Weekly", usedPercent: 12, resetAt: T0 + 3_600_000, periodMinutes: 10080 },
              ],
              fetchedAt: T0 - 61_500,
            },
          };
        if (cmd === "read_usage_history") return { ok: true, value: history };
        if (cmd === "save_support_export") {
          saves.push(args);
          return answer();
        }
        return { ok: true, value: null };
      },
    });
    try {
      const { page } = panel;
      await page.getByText("88% left").first().waitFor();
      await settle(page);
      await page.getByRole("button", { name: "Help", exact: true }).click();
      const section = page.locator(".quick-diagnostics");
      await section.getByText("Preview diagnostics").click();
      const preview = section.locator("pre");
      const shown = await preview.textContent();
      const report = JSON.parse(shown);
      assert.deepEqual(Object.keys(report), [
        "kind",
        "formatVersion",
        "appVersion",
        "buildId",
        "generatedAt",
        "runtime",
        "platform",
        "scope",
        "timingScope",
        "settings",
        "core",
        "additional",
        "lookups",
      ]);
      assert.equal(report.generatedAt, "2026-03-10T09:00:00.000Z");
      assert.equal(report.runtime, "native");
      assert.equal(report.platform, "linux");
      assert.deepEqual(
        report.core.map((entry) => [entry.provider, entry.quotaState, entry.ageSeconds, entry.quotaWindows, entry.expiredWindows, entry.history]),
        [
          ["codex", "live", 61, 2, 1, { available: true, partial: false, days: 1 }],
          ["codex", "live", 61, 2, 1, { available: true, partial: false, days: 1 }],
        ],
      );
      assert.deepEqual(
        report.lookups.map((entry) => [entry.command, entry.provider, entry.outcome]).sort(),
        [
          ["read_usage_history", "codex", "success"],
          ["read_usage_history", "codex", "success"],
          ["refresh_provider", "codex", "success"],
          ["refresh_provider", "codex", "success"],
        ],
      );
      await section.scrollIntoViewIfNeeded();
      await page.screenshot({ path: "test-results/diagnostics.png" });
      for (const secret of ["someone", "/home", "Team plan", "37.5", "4242", "7.77", "gpt-5", "Session"]) {
        assert.equal(shown.includes(secret), false, `the report shows ${secret}`);
      }

      // Saving sends exactly the previewed text; the buttons wait for the answer.
      let release;
      answer = () => new Promise((resolve) => (release = () => resolve({ ok: true, value: true })));
      await section.getByRole("button", { name: "Export diagnostics" }).click();
      await settle(page, { held: 1 });
      for (const name of ["Export diagnostics", "Refresh diagnostics", "Clear diagnostic history"])
        assert.equal(await section.getByRole("button", { name }).isDisabled(), true, name);
      release();
      await section.getByText("Diagnostics saved locally. Nothing was sent.").waitFor();
      assert.deepEqual(saves, [{ kind: "diagnostics", content: shown }]);

      answer = () => ({ ok: true, value: false });
      await section.getByRole("button", { name: "Export diagnostics" }).click();
      await section.getByText("Export cancelled.").waitFor();
      answer = () => ({ ok: false, error: "The support export exceeds 64 KiB." });
      await section.getByRole("button", { name: "Export diagnostics" }).click();
      await section.getByText("Diagnostics could not be saved. Try exporting again.").waitFor();
      assert.equal(await preview.textContent(), shown, "a save leaves the snapshot as it was");

      await section.getByRole("button", { name: "Clear diagnostic history" }).click();
      await section.getByText("Recent diagnostic timing cleared from memory.").waitFor();
      assert.deepEqual(JSON.parse(await preview.textContent()).lookups, []);

      // New reads are timed again and appear after a refresh of the snapshot.
      await page.getByRole("button", { name: "Refresh usage" }).click();
      await settle(page);
      assert.deepEqual(JSON.parse(await preview.textContent()).lookups, [], "the snapshot is not kept current");
      await section.getByRole("button", { name: "Refresh diagnostics" }).click();
      await section.getByText("Diagnostic snapshot updated.").waitFor();
      assert.equal(JSON.parse(await preview.textContent()).lookups.length, 4);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });
});
