import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

// The shell's text where the desktop takes no global shortcut.
const noPortal =
  "This desktop does not let applications set global shortcuts. To open Tessaline with a key, add a shortcut in your desktop's keyboard settings that runs the command tessaline: starting it again opens the panel.";

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")));

// Polls `read` until it gives `value`, for a bounded time; fails with `message` otherwise.
async function waitForValue(read, value, message) {
  const deadline = Date.now() + 10000;
  let last;
  while (Date.now() < deadline) {
    last = await read();
    if (last === value) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(last, value, message);
}

async function shortcutSection(page, names = { settings: "Settings", heading: "Keyboard shortcut" }) {
  await page.getByRole("button", { name: names.settings, exact: true }).click();
  const section = page.locator(".quick-settings-section", { has: page.getByRole("heading", { name: names.heading }) });
  return {
    section,
    status: section.getByRole("status"),
    apply: section.getByRole("button", { name: "Apply shortcut" }),
    remove: section.getByRole("button", { name: "Remove shortcut" }),
    letter: section.getByRole("textbox", { name: "Shortcut letter" }),
  };
}

describe("panel shortcut", () => {
  test("the active shortcut is named with the picker's key names, in the page's language, written as the desktop writes keys", async () => {
    for (const [language, picker, state] of [
      ["de", "Strg+Alt", "Aktiv: Strg+Alt+M"],
      ["fr", "Ctrl+Maj", "Actif : Ctrl+Maj+M"],
    ]) {
      const modifier = picker.endsWith("Alt") ? "Alt" : "Shift";
      const panel = await openPanel(server.url, {
        settings: { ...consented, enabled: [], language, panelShortcut: `CommandOrControl+${modifier}+M` },
        reply: (cmd, args) => ({ ok: true, value: cmd === "set_panel_shortcut" ? args.shortcut : null }),
      });
      try {
        const { page } = panel;
        await page.locator(".quick-rail-bottom .quick-rail-button").last().click();
        const section = page.locator(".quick-settings-section", { has: page.locator(".quick-shortcut") });
        await section.getByRole("status").getByText(state).waitFor();
        assert.equal(await section.locator(".quick-shortcut").getByText(picker).count(), 1);
        await section.screenshot({ path: `test-results/shortcut-${language}.png` });
      } finally {
        await panel.close();
      }
    }
  });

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
      // Only the start's registration is a restore: the desktop may ask the user about a choice,
      // never at start.
      assert.deepEqual(
        panel.sent("set_panel_shortcut").map((c) => c.args.restore === true),
        [true, false, false],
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
      await page.getByRole("option", { name: "Ctrl+Alt" }).click();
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

  test("where the desktop takes no global shortcut the section says so, and how to bind a key instead, in the language in force", async () => {
    // What the shell answers there, in English, and what the section shows.
    const noDisplay =
      "Global shortcuts are not supported on this display. To open Tessaline with a key, bind one in your desktop's keyboard settings to the command tessaline.";
    const cases = [
      { name: "Wayland without the portal", sent: noPortal, shown: noPortal, language: "en" },
      {
        name: "Wayland without the portal, in German",
        sent: noPortal,
        shown:
          "Dieser Desktop erlaubt Anwendungen keine globalen Tastenkürzel. Um Tessaline mit einer Taste zu öffnen, legen Sie in den Tastatureinstellungen Ihres Desktops ein Kürzel an, das den Befehl tessaline ausführt: Ein erneuter Start öffnet das Panel.",
        language: "de",
      },
      { name: "an unsupported display", sent: noDisplay, shown: noDisplay, language: "en" },
    ];
    const names = {
      en: { settings: "Settings", heading: "Keyboard shortcut" },
      de: { settings: "Einstellungen", heading: "Tastenkürzel" },
    };
    for (const c of cases) {
      const panel = await openPanel(server.url, {
        settings: { ...consented, enabled: [], language: c.language, panelShortcut: "CommandOrControl+Shift+M" },
        reply: (cmd) => (cmd === "set_panel_shortcut" ? { ok: false, error: c.sent } : { ok: true, value: null }),
      });
      try {
        const { page } = panel;
        const ui = await shortcutSection(page, names[c.language]);
        await ui.status.getByText(c.shown).waitFor();
        assert.equal(await ui.remove.count(), 0, c.name);
        // The shortcut the user chose stays saved for a desktop that takes it.
        assert.equal((await stored(page)).panelShortcut, "CommandOrControl+Shift+M", c.name);
      } finally {
        await panel.close();
      }
    }
  });

  test("where the desktop keeps the keys in its own settings, the section shows its keys, or that it asks for them", async () => {
    // The desktop first waits for the user to choose keys in its settings; back in the panel,
    // the keys chosen there are shown.
    const keys = ["", null, "Ctrl+Meta+F5"];
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], panelShortcut: "CommandOrControl+Shift+M" },
      reply: (cmd, args) => {
        if (cmd === "set_panel_shortcut") return { ok: true, value: args.shortcut };
        if (cmd === "panel_shortcut_desktop") return { ok: true, value: { key: keys[0] } };
        return { ok: true, value: null };
      },
    });
    try {
      const { page } = panel;
      const ui = await shortcutSection(page);
      await ui.status.getByText("Your desktop asks you to choose the keys in its own shortcut settings. Once chosen, they open Tessaline.").waitFor();
      assert.equal(await ui.remove.count(), 1, "the shortcut stays wanted");
      // Where the desktop names no keys of its own, the picker's keys are written its way.
      keys.shift();
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await ui.status.getByText("Active: Ctrl+Shift+M", { exact: true }).waitFor();
      await ui.section.screenshot({ path: "test-results/shortcut-own-keys.png" });
      // Keys the picker cannot choose are shown as the desktop names them; the picker keeps
      // its own.
      keys.shift();
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await ui.status.getByText("Active: Ctrl+Meta+F5").waitFor();
      assert.equal(await ui.letter.inputValue(), "M");
      assert.equal((await stored(page)).panelShortcut, "CommandOrControl+Shift+M");
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("a saved shortcut the desktop has not bound yet says that it waits for the desktop, until the desktop answers", async () => {
    // At login the desktop's portal may answer minutes late: until then the keys do nothing.
    let waiting = true;
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], panelShortcut: "CommandOrControl+Shift+M" },
      reply: (cmd, args) => {
        if (cmd === "set_panel_shortcut") return { ok: true, value: args.shortcut };
        if (cmd === "panel_shortcut_desktop") return { ok: true, value: { key: null, refusal: null, waiting } };
        return { ok: true, value: null };
      },
    });
    try {
      const { page } = panel;
      const ui = await shortcutSection(page);
      await ui.status.getByText("Waiting for your desktop to bind Ctrl+Shift+M. Once it does, the keys open Tessaline.", { exact: true }).waitFor();
      assert.equal(await ui.remove.count(), 1, "the shortcut stays wanted");
      await ui.section.screenshot({ path: "test-results/shortcut-waiting.png" });
      // The desktop answers and the shell binds the keys: the section follows by itself.
      waiting = false;
      await ui.status.getByText("Active: Ctrl+Shift+M", { exact: true }).waitFor();
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("keys the user chose in the desktop's settings are what the picker shows, then and after a restart, and the first keys can be chosen again", async () => {
    // The shell binds what it is asked for, until the user picks other keys in the desktop.
    let bound = null;
    let desktopKey = () => null;
    const reply = (cmd, args) => {
      if (cmd === "set_panel_shortcut") {
        bound = args.shortcut ?? null;
        return { ok: true, value: bound };
      }
      if (cmd === "panel_shortcut_desktop") return { ok: true, value: { key: desktopKey(bound) } };
      return { ok: true, value: null };
    };
    let panel = await openPanel(server.url, { settings: { ...consented, enabled: [], panelShortcut: "CommandOrControl+Alt+J" }, reply });
    // The user chooses Ctrl+Alt+H in the desktop's shortcut settings and comes back to the panel.
    const chooseInDesktop = async (ui) => {
      desktopKey = (shortcut) => (shortcut === null ? null : "Ctrl+Alt+H");
      await panel.page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await ui.status.getByText("Active: Ctrl+Alt+H").waitFor();
      await waitForValue(() => ui.letter.inputValue(), "H", "the picker still shows the letter first asked for");
      await waitForValue(async () => (await stored(panel.page)).panelShortcut, "CommandOrControl+Alt+H", "the desktop's keys were not saved");
      desktopKey = (shortcut) => (shortcut === null ? null : `Ctrl+Alt+${shortcut.slice(-1)}`);
    };
    // The keys first asked for can be chosen again: a change the desktop is asked for.
    const chooseJ = async (ui) => {
      await ui.letter.fill("J");
      assert.equal(await ui.apply.isDisabled(), false);
      await ui.apply.click();
      await ui.status.getByText("Active: Ctrl+Alt+J").waitFor();
      assert.equal((await stored(panel.page)).panelShortcut, "CommandOrControl+Alt+J");
    };
    const registered = () => panel.sent("set_panel_shortcut").map((c) => [c.args.shortcut, c.args.restore === true]);
    try {
      let ui = await shortcutSection(panel.page);
      await ui.status.getByText("Active: Ctrl+Alt+J").waitFor();
      await chooseInDesktop(ui);
      assert.equal(await ui.section.locator(".quick-shortcut").getByText("Ctrl+Alt").count(), 1);
      assert.equal(await ui.apply.isDisabled(), true, "the keys bound cannot be applied again");
      await ui.section.screenshot({ path: "test-results/shortcut-desktop-keys.png" });
      await chooseJ(ui);
      // Chosen in the desktop once more, the keys are taken again.
      await chooseInDesktop(ui);
      // Taken over as restores: the desktop opens nothing for them.
      assert.deepEqual(registered(), [
        ["CommandOrControl+Alt+J", true],
        ["CommandOrControl+Alt+H", true],
        ["CommandOrControl+Alt+J", false],
        ["CommandOrControl+Alt+H", true],
      ]);
      assert.deepEqual(panel.problems, []);
      const settings = await stored(panel.page);
      await panel.close();

      // After a restart the picker shows the same keys.
      panel = await openPanel(server.url, { settings, reply });
      ui = await shortcutSection(panel.page);
      await ui.status.getByText("Active: Ctrl+Alt+H").waitFor();
      assert.equal(await ui.letter.inputValue(), "H");
      await chooseJ(ui);
      assert.deepEqual(registered(), [
        ["CommandOrControl+Alt+H", true],
        ["CommandOrControl+Alt+J", false],
      ]);
      assert.deepEqual(panel.problems, []);
    } finally {
      await panel.close();
    }
  });

  test("where the desktop takes no global shortcut the section says so as it opens, with no picker", async () => {
    const names = {
      en: { settings: "Settings", heading: "Keyboard shortcut" },
      ja: { settings: "設定", heading: "キーボードショートカット" },
    };
    for (const language of ["en", "ja"]) {
      const panel = await openPanel(server.url, {
        settings: { ...consented, enabled: [], language },
        reply: (cmd) => (cmd === "panel_shortcut_desktop" ? { ok: true, value: { key: null, refusal: noPortal } } : { ok: true, value: null }),
      });
      try {
        const { page } = panel;
        const ui = await shortcutSection(page, names[language]);
        const shown = language === "en" ? noPortal : "このデスクトップでは、アプリがグローバルショートカットを設定できません。";
        await ui.status.getByText(shown, { exact: false }).waitFor();
        assert.equal(await ui.section.locator(".quick-shortcut").count(), 0, "no picker that cannot work");
        // The refusal is all the section says: no description of the picker above it.
        assert.equal(await ui.section.locator(".quick-note").count(), 0, "the picker's description is left out");
        await ui.section.screenshot({ path: `test-results/shortcut-refused-${language}.png` });
        assert.deepEqual(panel.sent("set_panel_shortcut"), []);
        assert.deepEqual(panel.problems, []);
      } finally {
        await panel.close();
      }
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
