import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, hour, minute, openPanel, settle, startServer, noHistory as emptyHistory } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);
const readingCommands = ["refresh_provider", "read_usage_history", "refresh_additional_provider"];

function codexSnapshot(now, extra = {}) {
  return {
    id: "codex",
    name: "Codex",
    plan: "pro",
    color: "#000",
    initials: "CX",
    spendToday: null,
    metrics: [
      { label: "Session", usedPercent: 22, resetAt: now + 219 * minute, periodMinutes: 300 },
      { label: "Weekly", usedPercent: 47, resetAt: now + 102 * hour, periodMinutes: 10080 },
    ],
    fetchedAt: now,
    ...extra,
  };
}

describe("consent", () => {
  test("covers the page until accepted, then discovery runs once", async () => {
    const panel = await openPanel(server.url, {
      reply: (cmd, _args, now) => {
        if (cmd === "discover_local_providers") return { ok: true, value: ["claude", "codex", "cursor"] };
        if (cmd === "refresh_provider") return { ok: true, value: codexSnapshot(now) };
        if (cmd === "read_usage_history") return { ok: true, value: emptyHistory(now) };
        return { ok: true, value: null };
      },
    });
    const { page } = panel;
    const dialog = page.getByRole("dialog", { name: "Before you connect" });
    await dialog.waitFor();
    await page.keyboard.press("Escape");
    await settle(page);
    assert.equal(await dialog.isVisible(), true, "Escape must not dismiss the consent dialog");
    assert.equal(panel.calls.filter((c) => c.cmd === "discover_local_providers" || readingCommands.includes(c.cmd)).length, 0);

    // The documents wrap to the panel's width: no line ends inside a sentence.
    for (const name of ["Read the full license", "Privacy and local data"]) {
      const document = dialog.locator("details.license-details").filter({ has: page.locator("summary", { hasText: name }) });
      await document.locator("summary").click();
      const shown = await document.evaluate((details) => details.innerText);
      assert.doesNotMatch(shown, /[a-z,'’]\n\s*[a-z(]/, name);
    }
    await dialog.screenshot({ path: "test-results/consent-documents.png" });

    const accept = dialog.getByRole("button", { name: "Agree and continue" });
    assert.equal(await accept.isDisabled(), true);
    await dialog.getByRole("checkbox", { name: /I agree to the personal-use license/ }).check();
    await accept.click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("78% left").first().waitFor();
    await settle(page);

    assert.equal(panel.sent("discover_local_providers").length, 1);
    assert.deepEqual(panel.sent("discover_local_providers")[0].args, { providerIds: ["claude", "codex", "cursor"] });
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")));
    assert.equal(stored.legalVersion, "1.1-providers-7");
    assert.deepEqual(stored.liveProviders, ["claude", "codex", "cursor"]);
    // Claude stays history-only until live Claude usage is turned on.
    assert.deepEqual(
      panel.sent("refresh_provider").map((c) => c.args.providerId).sort(),
      ["codex", "cursor"],
    );
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });

  test("the panel asks for the height that shows the whole consent dialog", async () => {
    const panel = await openPanel(server.url);
    const { page } = panel;
    const accept = page.getByRole("button", { name: "Agree and continue" });
    await accept.waitFor();
    await settle(page);
    const height = panel.sent("resize_quick").at(-1).args.height;
    await page.setViewportSize({ width: 420, height });
    await settle(page);
    const box = await accept.boundingBox();
    assert.ok(box && box.y + box.height <= height, `"Agree and continue" ends at ${box && box.y + box.height}, panel ${height}`);
    const scrolls = await page.locator("dialog[open]").evaluate((dialog) => dialog.scrollHeight > dialog.clientHeight);
    assert.equal(scrolls, false);
    await panel.close();
  });

  test("quit from the consent dialog sends quit_app and reports a refusal", async () => {
    const panel = await openPanel(server.url, {
      reply: (cmd) => (cmd === "quit_app" ? { ok: false, error: "Tessaline could not quit." } : { ok: true, value: null }),
    });
    const dialog = panel.page.getByRole("dialog", { name: "Before you connect" });
    await dialog.getByRole("button", { name: "Quit" }).click();
    await dialog.getByText("Quit Tessaline using the tray menu.").waitFor();
    assert.equal(panel.sent("quit_app").length, 1);
    await panel.close();
  });

  test("an earlier consent version still counts", async () => {
    const panel = await openPanel(server.url, {
      settings: { legalVersion: "1.1-providers-6", liveProviders: ["codex"], enabled: ["codex"] },
      reply: (cmd, _args, now) => (cmd === "refresh_provider" ? { ok: true, value: codexSnapshot(now) } : { ok: true, value: null }),
    });
    await panel.page.getByText("78% left").waitFor();
    assert.equal(await panel.page.getByRole("dialog").count(), 0);
    await panel.close();
  });
});

describe("Codex card", () => {
  test("shows what is left and when each window resets", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"], pacing: true },
      reply: (cmd, _args, now) => {
        if (cmd === "refresh_provider") return { ok: true, value: codexSnapshot(now) };
        if (cmd === "read_usage_history") return { ok: true, value: emptyHistory(now) };
        return { ok: true, value: null };
      },
    });
    const { page } = panel;
    const captions = async (card) =>
      (await card.locator(".quick-metric-caption").allInnerTexts()).map((text) => text.replace(/\s+/g, " ").trim());
    const expected = ["78% left Resets in 3h 39m", "53% left Resets in 4d 6h"];

    // Overview cards start folded into compact rows; unfolding shows the reset times.
    const card = page.locator("article.quick-provider[data-provider=codex]");
    await card.getByText("78% left").waitFor();
    await card.getByRole("button", { name: "Expand Codex overview card" }).click();
    assert.deepEqual(await captions(card), expected);

    await page.getByRole("button", { name: "Codex details" }).click();
    const detail = page.locator("article.quick-detail");
    await detail.waitFor();
    assert.deepEqual(await captions(detail), expected);
    assert.equal(await page.locator(".quick-plan-badge").innerText(), "Pro");
    await page.screenshot({ path: "test-results/codex-detail.png" });
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });

  test("projects the pace of a window that is running fast", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: ["codex"], liveProviders: ["codex"], pacing: true },
      reply: (cmd, _args, now) => {
        if (cmd === "refresh_provider") {
          return {
            ok: true,
            value: codexSnapshot(now, {
              metrics: [{ label: "Session", usedPercent: 20, resetAt: now + 270 * minute, periodMinutes: 300 }],
            }),
          };
        }
        return { ok: true, value: emptyHistory(now) };
      },
      fixedTime: T0,
    });
    await panel.page.getByRole("button", { name: "Codex details" }).click();
    const pace = panel.page.locator(".quick-detail .quick-pace");
    await pace.waitFor();
    assert.equal(await pace.innerText(), "At current pace: 200% used by reset");
    assert.match(await pace.getAttribute("class"), /quick-pace-high/);
    await panel.close();
  });
});

describe("Additional provider card", () => {
  test("the rail's entry of the page in view has no tooltip, so none stays over the page it opened", async () => {
    const panel = await openPanel(server.url, { settings: { ...consented, enabled: [] } });
    try {
      const { page } = panel;
      const titles = () => page.locator(".quick-rail-bottom .quick-rail-button").evaluateAll((buttons) => buttons.map((b) => [b.getAttribute("aria-label"), b.title]));
      for (const name of ["Settings", "Help", "Connections"]) {
        const button = page.getByRole("button", { name, exact: true });
        await button.hover();
        await button.click();
        await page.locator('.quick-rail-button[aria-current="page"]', { hasText: "" }).and(button).waitFor();
        const expected = [["Connections", "Connections"], ["Help", "Help"], ["Settings", "Settings"]].map(([label, title]) => [label, label === name ? "" : title]);
        assert.deepEqual(await titles(), expected, name);
      }
      await page.getByRole("button", { name: "Settings", exact: true }).click();
      await page.getByRole("heading", { name: "Keyboard shortcut" }).waitFor();
      await page.screenshot({ path: "test-results/rail-settings-open.png" });
    } finally {
      await panel.close();
    }
  });

  test("the rail marks each provider as the connections page does, so names that share a letter stay apart", async () => {
    const ids = ["kimi", "kiro", "minimax", "minimax-cn", "zai", "zed"];
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], additionalConnections: ids.map((id) => ({ id, label: id, consentVersion: 1, enabled: true })) },
      reply: (cmd) => (cmd === "refresh_additional_provider" ? { ok: false, error: "The provider did not answer." } : { ok: true, value: null }),
    });
    const { page } = panel;
    try {
      const railMarks = {};
      for (const id of ids) {
        const button = page.locator(`.quick-rail-button[title="${id}"]`);
        const name = (await button.getAttribute("aria-label")).replace(/ details$/, "");
        // The mark drawn: its picture, or the text drawn in its place.
        railMarks[name] = await button.evaluate((b) => b.querySelector("img")?.getAttribute("src") ?? b.textContent);
      }
      await page.screenshot({ path: "test-results/rail-additional-marks.png" });
      assert.equal(new Set(Object.values(railMarks)).size, ids.length);

      await page.getByRole("button", { name: "Connections" }).click();
      await page.getByText("More providers").click();
      const pageMarks = {};
      for (const row of await page.locator(".additional-row").all()) {
        const name = await row.locator(".additional-name").innerText();
        if (name in railMarks) pageMarks[name] = await row.locator("img.additional-logo").getAttribute("src");
      }
      assert.deepEqual(railMarks, pageMarks);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("folds on the overview under its own key, as the built-in cards do", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], additionalConnections: [{ id: "deepseek", label: "DeepSeek", consentVersion: 1, enabled: true }] },
      reply: (cmd, _args, now) =>
        cmd === "refresh_additional_provider"
          ? {
              ok: true,
              value: {
                id: "deepseek",
                name: "DeepSeek",
                plan: null,
                metrics: [{ label: "Monthly", usedPercent: 40, resetAt: now + 50 * hour, periodMinutes: 43_200 }],
                amounts: [{ label: "Balance", value: 12.5, currency: "USD", unit: "" }],
                fetchedAt: now,
                cached: false,
                notice: "Top up before the month ends",
                warning: false,
              },
            }
          : { ok: true, value: null },
    });
    const { page } = panel;
    try {
      const expanded = () => page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")).expandedCards ?? []);
      const card = page.locator("article.additional-card[data-provider=deepseek]");
      const reset = card.locator(".quick-reset");
      const notice = card.getByText("Top up before the month ends");
      // Folded, the card is drawn as a compact row: the meter and amounts stay, the reset time and
      // the provider's notice go.
      await card.getByText("60% left").waitFor();
      assert.equal(await reset.isVisible(), false);
      assert.equal(await notice.isVisible(), false);
      assert.equal(await card.getByText("Balance").isVisible(), true);
      await page.screenshot({ path: "test-results/additional-card-folded.png" });
      await card.getByRole("button", { name: "Expand DeepSeek overview card" }).click();
      await card.getByRole("button", { name: "Collapse DeepSeek overview card" }).waitFor();
      assert.deepEqual(await expanded(), ["additional:deepseek"]);
      assert.equal(await reset.isVisible(), true);
      assert.equal(await notice.isVisible(), true);
      await page.screenshot({ path: "test-results/additional-card-unfolded.png" });
      await card.getByRole("button", { name: "Collapse DeepSeek overview card" }).click();
      await card.getByRole("button", { name: "Expand DeepSeek overview card" }).waitFor();
      assert.deepEqual(await expanded(), []);
      assert.equal(await reset.isVisible(), false);
      assert.equal(await notice.isVisible(), false);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });
});
