import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")));

async function shortcutSection(page) {
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  const section = page.locator(".quick-settings-section", { has: page.getByRole("heading", { name: "Keyboard shortcut" }) });
  return {
    section,
    status: section.getByRole("status"),
    apply: section.getByRole("button", { name: "Apply shortcut" }),
    remove: section.getByRole("button", { name: "Remove shortcut" }),
    letter: section.getByRole("textbox", { name: "Shortcut letter" }),
  };
}

describe("panel shortcut", () => {
  test("the saved shortcut is registered once at start; a change is saved as answered; removing it drops the key", async () => {
    let answerStart;
    const started = new Promise((resolve) => (answerStart = resolve));
    let registrations = 0;
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], panelShortcut: "CommandOrControl+Shift+M" },
      reply: (cmd, args) => {
        if (cmd !== "set_panel_shortcut") return { ok: true, value: null };
        // The first registration waits for the test; the shell answers what it registered.
        registrations += 1;
        if (registrations === 1) return started.then(() => ({ ok: true, value: args.shortcut }));
        return { ok: true, value: args.shortcut ?? null };
      },
    });
    try {
      const { page } = panel;
      const ui = await shortcutSection(page);
      await settle(page, { held: 1 });
      // Busy while the start registration runs.
      assert.equal(await ui.apply.isDisabled(), true);
      assert.equal(await ui.status.textContent(), "No keyboard shortcut is active.");
      answerStart();
      await ui.status.getByText("Active: Ctrl+Shift+M").waitFor();
      assert.equal(await ui.apply.isDisabled(), true, "the active combination cannot be applied again");

      await ui.letter.fill("k");
      assert.equal(await ui.letter.inputValue(), "K");
      await ui.apply.click();
      await ui.status.getByText("Active: Ctrl+Shift+K").waitFor();
      assert.equal((await stored(page)).panelShortcut, "CommandOrControl+Shift+K");

      await ui.remove.click();
      await ui.status.getByText("No keyboard shortcut is active.").waitFor();
      assert.equal("panelShortcut" in (await stored(page)), false);
      assert.equal(await ui.remove.count(), 0);
      await settle(page);
      assert.deepEqual(
        panel.sent("set_panel_shortcut").map((c) => c.args.shortcut),
        ["CommandOrControl+Shift+M", "CommandOrControl+Shift+K", null],
      );
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("a taken shortcut shows the shell's text, another failure the page's own; a failed save says so", async () => {
    const answers = [
      { ok: false, error: "That shortcut is in use by another app." },
      { ok: false, error: { code: "unavailable" } },
      { ok: true, value: "CommandOrControl+Alt+P" },
    ];
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], panelShortcut: "CommandOrControl+Shift+M" },
      reply: (cmd) => (cmd === "set_panel_shortcut" ? answers.shift() : { ok: true, value: null }),
    });
    try {
      const { page } = panel;
      const ui = await shortcutSection(page);
      await ui.status.getByText("That shortcut is in use by another app.").waitFor();
      assert.equal(await ui.remove.count(), 0, "no shortcut is active");

      await ui.apply.click();
      await ui.status.getByText("The shortcut could not be changed. Try again.").waitFor();

      // Registered, but the settings cannot be written.
      await page.evaluate(() => {
        Storage.prototype.setItem = () => {
          throw new DOMException("full", "QuotaExceededError");
        };
      });
      await ui.section.getByRole("combobox", { name: "Shortcut modifiers" }).click();
      await page.getByRole("option", { name: "Ctrl + Alt" }).click();
      await ui.letter.fill("p");
      await ui.apply.click();
      await ui.status.getByText("The shortcut changed for this session, but could not be saved for next time.").waitFor();
      assert.equal((await stored(page)).panelShortcut, "CommandOrControl+Shift+M");
      assert.equal(await ui.remove.count(), 1, "the registered shortcut is active");
      assert.deepEqual(
        panel.sent("set_panel_shortcut").map((c) => c.args.shortcut),
        ["CommandOrControl+Shift+M", "CommandOrControl+Shift+M", "CommandOrControl+Alt+P"],
      );
    } finally {
      await panel.close();
    }
  });

  test("without a saved shortcut nothing is registered at start, and the first choice once", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [] },
      reply: (cmd, args) => ({ ok: true, value: cmd === "set_panel_shortcut" ? args.shortcut : null }),
    });
    try {
      const { page } = panel;
      const ui = await shortcutSection(page);
      await settle(page);
      assert.equal(await ui.status.textContent(), "No keyboard shortcut is active.");
      assert.equal(await ui.apply.isDisabled(), false);
      assert.deepEqual(panel.sent("set_panel_shortcut"), []);
      await ui.apply.click();
      await ui.status.getByText("Active: Ctrl+Shift+M").waitFor();
      await settle(page);
      assert.deepEqual(panel.sent("set_panel_shortcut").map((c) => c.args.shortcut), ["CommandOrControl+Shift+M"]);
    } finally {
      await panel.close();
    }
  });
});
