import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdirSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { codexSnapshot, consented, minute, noHistory, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
  mkdirSync("test-results/notifications", { recursive: true });
});
after(() => server?.close());

const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);
const resetAt = T0 + 219 * minute;
const codex = (now, used) => codexSnapshot(now, [{ label: "Session", usedPercent: used, resetAt, periodMinutes: 300 }]);

// A desktop with this notification permission and one Codex reading at `used` per cent.
const desktop = (permission, used) => (cmd, _args, now) => {
  if (cmd === "refresh_provider") return { ok: true, value: codex(now, used) };
  if (cmd === "read_usage_history") return { ok: true, value: noHistory(now) };
  if (cmd === "notification_permission" || cmd === "request_notification_permission") return { ok: true, value: permission };
  return { ok: true, value: null };
};

const notifying = (extra = {}) => ({
  ...consented,
  enabled: ["codex"],
  liveProviders: ["codex"],
  notifications: { enabled: true, low: true, thresholds: true, pace: false, resetMinutes: 60 },
  ...extra,
});

async function openSettings(page) {
  await page.getByRole("button", { name: "Settings" }).first().click();
  const section = page.locator(".quick-settings-section", { has: page.getByRole("heading", { name: "Desktop notifications" }) });
  await section.waitFor();
  return section;
}

describe("desktop notifications", () => {
  test("a threshold crossing reaches the desktop as one notice named by its key's digest", async () => {
    const alerts = [{ key: "a1", providerId: "codex", threshold: 50, enabled: true }];
    const panel = await openPanel(server.url, { settings: notifying({ alerts }), fixedTime: T0, reply: desktop("authorized", 60) });
    try {
      const { page } = panel;
      await page.getByText("40% left").first().waitFor();
      await settle(page);
      const key = `threshold:a1:50:${JSON.stringify(["codex", "codex", "Session", Math.round(resetAt / minute)])}`;
      const id = createHash("sha256").update(key).digest("hex");
      assert.deepEqual(
        panel.sent("queue_usage_notification").map((call) => call.args),
        [{ notices: [{ id, providerId: "codex", metricLabel: "Session", kind: "threshold" }] }],
      );
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.notification-history.v1")));
      assert.deepEqual(stored, { receipts: [{ id, until: resetAt + minute }], lastQueued: T0 });
      // The reset reminder an hour before the window resets is the next wake.
      assert.equal(panel.sent("set_usage_wake").at(-1).args.deadline, Math.min(T0 + 5 * minute, resetAt - 60 * minute));
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("the reset reminder is the wake deadline, and the wake then sends it", async () => {
    const settings = notifying({ notifications: { enabled: true, low: false, thresholds: false, pace: false, resetMinutes: 60 } });
    const panel = await openPanel(server.url, { settings, fixedTime: T0, reply: desktop("authorized", 30) });
    try {
      const { page } = panel;
      await page.getByText("70% left").first().waitFor();
      await settle(page);
      assert.equal(panel.sent("queue_usage_notification").length, 0);
      const reminder = resetAt - 60 * minute;
      await page.clock.setFixedTime(reminder - 3 * minute);
      await page.evaluate(() => window.dispatchEvent(new Event("tessaline-usage-wake")));
      await settle(page);
      assert.equal(panel.sent("set_usage_wake").at(-1).args.deadline, reminder);
      assert.equal(panel.sent("queue_usage_notification").length, 0);
      await page.clock.setFixedTime(reminder);
      await page.evaluate(() => window.dispatchEvent(new Event("tessaline-usage-wake")));
      await settle(page);
      assert.deepEqual(
        panel.sent("queue_usage_notification").map((call) => call.args.notices.map((notice) => notice.kind)),
        [["reset"]],
      );
    } finally {
      await panel.close();
    }
  });

  test("a refused request pauses notifications until the history is cleared", async () => {
    let refuse = true;
    const panel = await openPanel(server.url, {
      settings: notifying(),
      fixedTime: T0,
      reply: (cmd, args, now) =>
        cmd === "queue_usage_notification" && refuse ? { ok: false, error: "No notification server answered." } : desktop("authorized", 95)(cmd, args, now),
    });
    try {
      const { page } = panel;
      const section = await openSettings(page);
      await section.getByText("No notification server answered. Notifications paused; clear history to retry failed alerts.").waitFor();
      assert.equal(panel.sent("queue_usage_notification").length, 1);
      refuse = false;
      await section.locator("details summary").click();
      await section.getByRole("button", { name: "Clear notification history" }).click();
      await settle(page);
      assert.equal(await section.locator(".quick-section-status").textContent(), "");
      assert.deepEqual(
        panel.sent("queue_usage_notification").map((call) => call.args.notices.map((notice) => notice.kind)),
        [["low"], ["low"]],
      );
    } finally {
      await panel.close();
    }
  });

  test("a permission that cannot be read leaves the switch off and says so", async () => {
    const panel = await openPanel(server.url, {
      settings: notifying({ notifications: undefined }),
      fixedTime: T0,
      reply: (cmd, args, now) => (cmd === "notification_permission" ? { ok: false, error: "broken" } : desktop("authorized", 95)(cmd, args, now)),
    });
    try {
      const section = await openSettings(panel.page);
      await section.getByText("System notification settings could not be read. Try checking again.").waitFor();
      await section.getByText("System notification settings are unavailable.", { exact: false }).waitFor();
      assert.equal(await section.getByRole("checkbox", { name: "Send usage notifications" }).isDisabled(), true);
    } finally {
      await panel.close();
    }
  });

  test("a denied permission shows the settings help and sends nothing", async () => {
    const panel = await openPanel(server.url, { settings: notifying(), fixedTime: T0, reply: desktop("denied", 95) });
    try {
      const { page } = panel;
      await page.getByText("5% left").first().waitFor();
      const section = await openSettings(page);
      await section.getByText("Blocked in system notification settings.", { exact: false }).waitFor();
      await section.getByText("turned off in your desktop's notification settings", { exact: false }).waitFor();
      await section.getByRole("button", { name: "Open notification settings" }).click();
      await settle(page);
      assert.equal(panel.sent("open_notification_settings").length, 1);
      assert.equal(panel.sent("queue_usage_notification").length, 0);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("switching on asks for the permission; a refusal keeps notifications off", async () => {
    const panel = await openPanel(server.url, {
      settings: notifying({ notifications: undefined }),
      fixedTime: T0,
      reply: (cmd, args, now) =>
        cmd === "notification_permission" ? { ok: true, value: "not_determined" } : desktop("denied", 95)(cmd, args, now),
    });
    try {
      const { page } = panel;
      const section = await openSettings(page);
      const toggle = section.getByRole("checkbox", { name: "Send usage notifications" });
      await section.getByText("Enable to request permission from the system.", { exact: false }).waitFor();
      await toggle.click();
      await section
        .getByText("Notifications are not allowed. Enable Tessaline in system notification settings, then check again.")
        .waitFor();
      assert.equal(await toggle.isChecked(), false);
      assert.equal(panel.sent("request_notification_permission").length, 1);
      assert.equal(panel.sent("queue_usage_notification").length, 0);
    } finally {
      await panel.close();
    }
  });

  test("the section fits 360 px in both themes", async () => {
    for (const theme of ["light", "dark"]) {
      for (const [name, permission] of [["allowed", "authorized"], ["denied", "denied"]]) {
        const panel = await openPanel(server.url, { settings: notifying({ theme }), fixedTime: T0, reply: desktop(permission, 30) });
        try {
          const { page } = panel;
          await page.setViewportSize({ width: 360, height: 900 });
          const section = await openSettings(page);
          await section.locator("details summary").click();
          await settle(page);
          const overflow = await section.evaluate((element) => element.scrollWidth > element.clientWidth + 1);
          assert.equal(overflow, false);
          await section.screenshot({ path: `test-results/notifications/${name}-${theme}.png` });
        } finally {
          await panel.close();
        }
      }
    }
  });
});
