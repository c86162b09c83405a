import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { consented, openPanel, settle, startServer } from "./harness.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.close());

const preferences = {
  theme: "dark",
  remaining: true,
  refreshMinutes: 5,
  enabled: [],
  resetStyle: "relative",
  timeFormat: "auto",
  providerOrder: ["claude", "codex", "cursor"],
  historyDays: 30,
  pacing: false,
  compactOverview: false,
  trayMetric: "session",
};
const file = (prefs, appVersion = "0.1.5") =>
  JSON.stringify({ kind: "TessalinePreferences", formatVersion: 1, appVersion, preferences: prefs }, null, 2);
// A file of exactly `bytes` UTF-8 bytes: multi-byte text in the unchecked version field, then blanks.
function sized(prefs, bytes) {
  const text = file(prefs, "0.1.5 é日");
  return text + " ".repeat(bytes - Buffer.byteLength(text));
}
const refused = "Choose a valid Tessaline preferences JSON file, up to 64 KiB. No settings were changed.";

describe("preferences backup", () => {
  test("size limit, strict values, apply and undo", async () => {
    const imports = [
      sized({ ...preferences, theme: "light" }, 65_537),
      file({ ...preferences, refreshMinutes: "15" }),
      file({ ...preferences, language: "fr" }),
      file({ ...preferences, providerOrder: ["codex", "codex", "cursor"] }),
      sized({ ...preferences, theme: "light", providerOrder: ["cursor", "claude", "codex"] }, 65_536),
    ];
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [], theme: "dark" },
      reply: (cmd) => (cmd === "open_preferences_import" ? { ok: true, value: imports.shift() } : { ok: true, value: null }),
    });
    const { page } = panel;
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    const importButton = page.getByRole("button", { name: "Import preferences" });
    for (let i = 0; i < 4; i += 1) {
      await importButton.click();
      await page.getByText(refused).waitFor();
      assert.equal(await page.getByRole("dialog").count(), 0, `file ${i + 1} must be refused`);
    }
    await importButton.click();
    const dialog = page.getByRole("dialog", { name: "Import display preferences?" });
    await dialog.waitFor();
    assert.deepEqual(await dialog.locator("li").allInnerTexts(), ["Appearance", "Provider order"]);
    await dialog.getByRole("button", { name: "Apply preferences" }).click();
    await page.getByText("Imported display preferences. Connections, alerts and consent were kept.").waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");

    // The user changes the theme again; undo returns only the order.
    await page.getByRole("button", { name: "system theme" }).click();
    await page.getByRole("button", { name: "Undo preference import" }).click();
    await page.getByText("Previous display preferences restored.").waitFor();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("tessaline.settings.v2")));
    assert.equal(stored.theme, "system");
    assert.deepEqual(stored.providerOrder, ["claude", "codex", "cursor"]);
    assert.deepEqual(panel.problems, []);
    await panel.close();
  });

  test("an import command the shell lacks refuses with the one message; export reports its failure", async () => {
    const panel = await openPanel(server.url, {
      settings: { ...consented, enabled: [] },
      reply: (cmd) =>
        cmd === "open_preferences_import" || cmd === "save_support_export"
          ? { ok: false, error: `Command ${cmd} is not available in this build` }
          : { ok: true, value: null },
    });
    const { page } = panel;
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await page.getByRole("button", { name: "Import preferences" }).click();
    await page.getByText(refused).waitFor();
    await page.getByRole("button", { name: "Export preferences" }).click();
    await page.getByText("Preferences could not be saved. Try exporting again.").waitFor();
    await settle(page);
    await panel.close();
  });
});
