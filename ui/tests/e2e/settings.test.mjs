import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { codexSnapshot, consented, hour, noHistory, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
  mkdirSync("test-results/settings", { recursive: true });
});
after(() => server?.close());

const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);
const notBuilt = (cmd) => ({ ok: false, error: `Command ${cmd} is not available in this build` });

async function openSettings(options) {
  const panel = await openPanel(server.url, { fixedTime: T0, ...options });
  await panel.page.getByRole("button", { name: "Settings" }).first().click();
  await panel.page.locator(".quick-settings").waitFor();
  return panel;
}

describe("settings page", () => {
  test("every section fits 360 px in both themes", async () => {
    for (const theme of ["light", "dark"]) {
      const panel = await openSettings({ settings: { ...consented, theme, enabled: [] } });
      const { page } = panel;
      await page.setViewportSize({ width: 360, height: 900 });
      const sections = page.locator(".quick-settings-section");
      const count = await sections.count();
      assert.equal(count, 20);
      const cut = await page.evaluate(() =>
        [...document.querySelectorAll(".quick-settings-section *")]
          .filter((el) => el.children.length === 0 && el.textContent.trim() && el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflow !== "visible")
          .map((el) => el.textContent),
      );
      assert.deepEqual(cut, []);
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
      assert.equal(overflow, false, "the page must not scroll sideways");
      for (let i = 0; i < count; i += 1) {
        await sections.nth(i).screenshot({ path: `test-results/settings/${theme}-${String(i + 1).padStart(2, "0")}.png` });
      }
      assert.deepEqual(panel.problems, []);
      await panel.close();
    }
  });

  test("a desktop switch shows only the state the shell confirmed", async () => {
    let startup = false;
    const panel = await openSettings({
      settings: { ...consented, enabled: [] },
      reply: (cmd, args) => {
        if (cmd === "startup_enabled") return { ok: true, value: startup };
        if (cmd === "set_startup_enabled") return { ok: true, value: false }; // the system ignored the request
        if (cmd === "panel_pinned" || cmd === "set_panel_pinned") return notBuilt(cmd);
        return { ok: true, value: null };
      },
    });
    const { page } = panel;
    const login = page.getByRole("checkbox", { name: "Open Tessaline when you log in" });
    await settle(page);
    assert.equal(await login.isChecked(), false);
    await login.click();
    await page.getByText("The system did not confirm the requested login setting.").waitFor();
    assert.equal(await login.isChecked(), false);
    assert.deepEqual(panel.sent("set_startup_enabled").map((c) => c.args), [{ enabled: true }]);

    // A command the shell does not offer yet: its failure text, the control still there.
    const keep = page.getByRole("checkbox", { name: "Keep usage visible above other apps" });
    await page.getByText("The panel setting is unavailable.").waitFor();
    assert.equal(await keep.isDisabled(), true);
    await page.getByRole("button", { name: "Check panel setting again" }).waitFor();
    await panel.close();
  });

  test("a refused change shows the shell's reason, in the page's language", async () => {
    for (const [language, reason] of [
      ["en", "Open the installed app before enabling Start at login."],
      ["de", "Öffnen Sie die installierte App, bevor Sie „Beim Anmelden starten“ aktivieren."],
    ]) {
      const panel = await openPanel(server.url, {
        fixedTime: T0,
        settings: { ...consented, enabled: [], language },
        reply: (cmd) => {
          if (cmd === "startup_enabled") return { ok: true, value: false };
          if (cmd === "set_startup_enabled") return { ok: false, error: "Open the installed app before enabling Start at login." };
          return { ok: true, value: null };
        },
      });
      const { page } = panel;
      try {
        await page.locator(".quick-rail-bottom .quick-rail-button").last().click();
        const login = page.locator(".quick-settings input[type=checkbox]").first();
        await settle(page);
        await login.click();
        await page.getByText(reason).waitFor();
        assert.equal(await login.isChecked(), false);
        assert.equal(panel.sent("startup_enabled").length, 2, "the state is read again after the refusal");
      } finally {
        await panel.close();
      }
    }
  });

  test("without the bridge the desktop switches are disabled and silent", async () => {
    const panel = await openSettings({ settings: { ...consented, enabled: [] }, bridge: false });
    const { page } = panel;
    assert.equal(await page.getByRole("checkbox", { name: "Open Tessaline when you log in" }).isDisabled(), true);
    assert.equal(await page.getByRole("button", { name: "Apply shortcut" }).isDisabled(), true);
    assert.equal(await page.getByRole("button", { name: "Check login setting again" }).count(), 0);
    await panel.close();
  });
});

describe("alerts", () => {
  // A five-hour window that last reset an hour before T0.
  const snapshot = (now, used) =>
    codexSnapshot(now, [{ label: "Session", usedPercent: used, resetAt: T0 - hour + Math.ceil((now - T0 + hour + 1) / (5 * hour)) * 5 * hour, periodMinutes: 300 }]);
  const alertRule = { key: "rule-1", providerId: "codex", threshold: 80, enabled: true };

  test("fires at 80 %, stays dismissed across a reload, returns after the reset, not for a cached reading", async () => {
    const settings = { ...consented, enabled: ["codex"], liveProviders: ["codex"], alerts: [alertRule] };
    const panel = await openPanel(server.url, {
      settings,
      fixedTime: T0,
      reply: (cmd, _args, now) => (cmd === "refresh_provider" ? { ok: true, value: snapshot(now, 80) } : { ok: true, value: null }),
    });
    const { page } = panel;
    const message = "Codex: Session is 80% used (alert at 80%).";
    const notice = page.locator(".usage-alerts .notice");
    await notice.getByText(message).waitFor();
    await page.getByRole("button", { name: `Dismiss ${message}` }).click();
    assert.equal(await notice.count(), 0);
    await page.reload();
    await page.locator(".quick-provider").first().waitFor();
    await settle(page);
    assert.equal(await notice.count(), 0);
    // The window resets at T0 + 4 h: the next cycle's reading at 80 % raises the alert again.
    await page.clock.setFixedTime(T0 + 4 * hour - 1);
    await page.reload();
    await page.locator(".quick-provider").first().waitFor();
    await settle(page);
    assert.equal(await notice.count(), 0, "still the dismissed cycle");
    await page.clock.setFixedTime(T0 + 4 * hour);
    await page.reload();
    await notice.getByText(message).waitFor();
    assert.equal(await notice.count(), 1);
    await panel.close();

    const cached = await openPanel(server.url, {
      settings,
      fixedTime: T0,
      reply: (cmd, _args, now) =>
        cmd === "refresh_provider"
          ? { ok: false, error: { code: "unavailable", message: "Usage limits could not be read.", lastSnapshot: snapshot(now, 95) } }
          : { ok: true, value: null },
    });
    await cached.page.locator(".quick-provider").first().waitFor();
    await settle(cached.page);
    assert.equal(await cached.page.locator(".usage-alerts").count(), 0);
    await cached.close();
  });
});

describe("settings sections", () => {
  const readings = {
    codex: (now) => [
      { label: "Session", usedPercent: 22, resetAt: now + 3 * hour, periodMinutes: 300 },
      { label: "Weekly", usedPercent: 47, resetAt: now + 102 * hour, periodMinutes: 10080 },
    ],
    cursor: (now) => [{ label: "Monthly", usedPercent: 30, resetAt: now + 200 * hour }],
  };
  const reply = (cmd, args, now) => {
    if (cmd === "refresh_provider") {
      const metrics = readings[args.providerId](now);
      const name = args.providerId === "codex" ? "Codex" : "Cursor";
      return { ok: true, value: { id: args.providerId, name, plan: "pro", color: "", initials: "", spendToday: null, metrics, fetchedAt: now } };
    }
    if (cmd === "read_usage_history") return { ok: true, value: noHistory(now) };
    return { ok: true, value: null };
  };
  const both = { ...consented, enabled: ["codex", "cursor"], liveProviders: ["codex", "cursor"] };
  const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")));
  // The reading the menu bar shows first: provider and percent left.
  const shown = (panel) => {
    const status = panel.sent("set_tray_summary").at(-1)?.args.status;
    return `${status?.provider} ${status?.remaining}`;
  };
  // Picks an option of one of the page's selects.
  const choose = async (page, select, option) => {
    await page.getByRole("combobox", { name: select }).click();
    await page.getByRole("listbox", { name: select }).getByRole("option", { name: option, exact: true }).click();
  };
  const options = async (page, select) => {
    await page.getByRole("combobox", { name: select }).click();
    const names = await page.getByRole("listbox", { name: select }).getByRole("option").allInnerTexts();
    await page.keyboard.press("Escape");
    return names;
  };

  test("the pin selects choose the tray's connection and window", async () => {
    const panel = await openSettings({ settings: both, reply });
    try {
      const { page } = panel;
      await settle(page);
      assert.equal(shown(panel), "codex 78");
      assert.deepEqual(await options(page, "Account"), ["Follow current view", "Codex", "Cursor"]);
      assert.equal(await page.getByRole("combobox", { name: "Quota window" }).count(), 0, "no window without a pin");

      await choose(page, "Account", "Cursor");
      await settle(page);
      assert.deepEqual((await stored(page)).trayPin, { provider: "cursor", connection: "cursor" });
      assert.equal(shown(panel), "cursor 70");

      await choose(page, "Account", "Codex");
      assert.deepEqual(await options(page, "Quota window"), ["Tray allowance", "Session", "Weekly"]);
      await choose(page, "Quota window", "Weekly");
      await settle(page);
      assert.deepEqual((await stored(page)).trayPin, { provider: "codex", connection: "codex", metric: "Weekly" });
      assert.equal(shown(panel), "codex 53");

      await choose(page, "Quota window", "Tray allowance");
      await settle(page);
      assert.deepEqual((await stored(page)).trayPin, { provider: "codex", connection: "codex" });
      await choose(page, "Account", "Follow current view");
      await settle(page);
      assert.equal((await stored(page)).trayPin, undefined);
      assert.equal(shown(panel), "codex 78");
      assert.equal(await page.getByRole("combobox", { name: "Quota window" }).count(), 0);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("a pin whose connection is gone reads as unavailable and keeps its window", async () => {
    const panel = await openSettings({
      settings: { ...both, trayPin: { provider: "codex", connection: "token:codex", metric: "Weekly" } },
      reply,
    });
    try {
      const { page } = panel;
      assert.equal(await page.getByRole("combobox", { name: "Account" }).innerText(), "Usage unavailable");
      assert.deepEqual(await options(page, "Account"), ["Follow current view", "Usage unavailable", "Codex", "Cursor"]);
      assert.deepEqual(await options(page, "Quota window"), ["Tray allowance", "Weekly"]);
    } finally {
      await panel.close();
    }
  });

  test("restoring the overview layout, and undoing it", async () => {
    const layout = { expandedCards: ["core:codex:codex"], providerOrder: ["cursor", "codex", "claude"], trayMetric: "weekly" };
    const panel = await openSettings({ settings: { ...both, ...layout }, reply });
    try {
      const { page } = panel;
      const restore = page.getByRole("button", { name: "Restore overview layout" });
      const undo = page.getByRole("button", { name: "Undo overview layout reset" });
      const moveUps = () => page.getByRole("button", { name: /^Move .* up$/ }).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));
      assert.deepEqual(await moveUps(), ["Move Cursor up", "Move Codex up", "Move Claude up"]);
      assert.equal(await undo.count(), 0);

      await restore.click();
      await page.getByText("Overview cards collapsed, provider order and tray allowance restored.").waitFor();
      assert.deepEqual(await moveUps(), ["Move Claude up", "Move Codex up", "Move Cursor up"]);
      const restored = await stored(page);
      assert.deepEqual(
        [restored.expandedCards, restored.providerOrder, restored.additionalProviderOrder, restored.trayMetric],
        [[], ["claude", "codex", "cursor"], [], "session"],
      );
      assert.equal(await restore.isDisabled(), true, "nothing left to restore");
      // Other choices are kept.
      assert.deepEqual(restored.enabled, ["codex", "cursor"]);

      await undo.click();
      await page.getByText("Previous overview layout restored.").waitFor();
      assert.equal(await undo.count(), 0);
      const undone = await stored(page);
      assert.deepEqual([undone.expandedCards, undone.providerOrder, undone.trayMetric], [layout.expandedCards, layout.providerOrder, layout.trayMetric]);
      assert.deepEqual(await moveUps(), ["Move Cursor up", "Move Codex up", "Move Claude up"]);
      assert.equal(await restore.isDisabled(), false);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("a twelfth alert rule disables Add alert", async () => {
    const rules = Array.from({ length: 11 }, (_, i) => ({ key: `rule-${i}`, providerId: "codex", threshold: 50 + i, enabled: true }));
    const panel = await openSettings({ settings: { ...both, alerts: rules }, reply });
    try {
      const { page } = panel;
      const add = page.getByRole("button", { name: "Add alert" });
      assert.equal(await add.isDisabled(), false);
      await choose(page, "Provider", "Cursor");
      await page.getByRole("spinbutton", { name: "Alert at % used" }).fill("95");
      await add.click();
      await page.getByText("Cursor · 95% used").waitFor();
      assert.equal(await add.isDisabled(), true);
      const alerts = (await stored(page)).alerts;
      assert.equal(alerts.length, 12);
      assert.deepEqual({ ...alerts[11], key: undefined }, { key: undefined, providerId: "cursor", threshold: 95, enabled: true });
      assert.match(alerts[11].key, /^[0-9a-f-]{36}$/);
      // Removing one frees the button again.
      await page.getByRole("button", { name: "Remove Codex 50% alert" }).click();
      assert.equal(await add.isDisabled(), false);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });
});
