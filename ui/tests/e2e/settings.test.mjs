import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { consented, hour, openPanel, settle, startServer } from "./harness.mjs";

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
    await settle(page, 100);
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
  const snapshot = (now, used) => ({
    id: "codex",
    name: "Codex",
    plan: "pro",
    color: "",
    initials: "",
    spendToday: null,
    metrics: [{ label: "Session", usedPercent: used, resetAt: T0 + 2 * hour, periodMinutes: 300 }],
    fetchedAt: now,
  });
  const alertRule = { key: "rule-1", providerId: "codex", threshold: 80, enabled: true };

  test("fires at 80 %, stays dismissed across a reload, not for a cached reading", async () => {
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
    await settle(page, 200);
    assert.equal(await notice.count(), 0);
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
    await settle(cached.page, 200);
    assert.equal(await cached.page.locator(".usage-alerts").count(), 0);
    await cached.close();
  });
});
