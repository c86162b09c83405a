import { describe, expect, test } from "vitest";
import { backupFields, buildPreferencesBackup, changedFields, parsePreferencesBackup, undoChange } from "../../src/settings/backup";
import { settingsWith } from "./fixtures";

const settings = settingsWith({ theme: "dark", refreshMinutes: 15, enabled: ["codex"], pacing: true });
const file = (preferences: Record<string, unknown>, top: Record<string, unknown> = {}) =>
  JSON.stringify({ kind: "TessalinePreferences", formatVersion: 1, appVersion: "0.1.5", preferences, ...top });
const fields = backupFields(settings) as unknown as Record<string, unknown>;

// A file padded with blanks to exactly `bytes` UTF-8 bytes ("é" is two).
function padded(bytes: number): string {
  const text = file(fields, { appVersion: "0.1.5 é" });
  return text + " ".repeat(bytes - new TextEncoder().encode(text).length);
}

describe("parsePreferencesBackup", () => {
  test("an exported file reads back as the same fields, also after a byte-order mark", () => {
    const text = buildPreferencesBackup(settings);
    expect(text.startsWith('{\n  "kind": "TessalinePreferences",\n  "formatVersion": 1,')).toBe(true);
    expect(Object.keys(JSON.parse(text).preferences)).toEqual([
      "theme", "remaining", "refreshMinutes", "enabled", "resetStyle", "timeFormat", "providerOrder", "historyDays", "pacing", "compactOverview", "trayMetric",
    ]);
    expect(parsePreferencesBackup(text)).toEqual({ ok: true, fields });
    expect(parsePreferencesBackup(`\uFEFF${text}`)).toEqual({ ok: true, fields });
  });

  test("65,536 UTF-8 bytes are read and 65,537 refused", () => {
    expect(parsePreferencesBackup(padded(65_536)).ok).toBe(true);
    expect(parsePreferencesBackup(padded(65_537))).toEqual({ ok: false, reason: "Invalid preference file size." });
    expect(parsePreferencesBackup("")).toEqual({ ok: false, reason: "Invalid preference file size." });
  });

  const { pacing: _, ...withoutPacing } = fields;
  test.each([
    ["formatVersion as text", file(fields, { formatVersion: "1" }), "Unsupported preference file."],
    ["kind in other case", file(fields, { kind: "tessalinepreferences" }), "Unsupported preference file."],
    ["no preferences", JSON.stringify({ kind: "TessalinePreferences", formatVersion: 1 }), "Unsupported preference file."],
    ["a list", "[]", "Unsupported preference file."],
    ["a twelfth key", file({ ...fields, language: "fr" }), "Unsupported preference fields."],
    ["pacing missing", file(withoutPacing), "Unsupported preference fields."],
    ["preferences as a list", file([] as unknown as Record<string, unknown>), "Unsupported preference fields."],
    ["15 as text", file({ ...fields, refreshMinutes: "15" }), "Invalid preference values."],
    ["a repeated provider", file({ ...fields, providerOrder: ["codex", "codex", "cursor"] }), "Invalid preference values."],
    ["enabled out of order", file({ ...fields, enabled: ["cursor", "claude"] }), "Invalid preference values."],
    ["an unknown theme", file({ ...fields, theme: "blue" }), "Invalid preference values."],
  ])("refuses %s", (_name, text, reason) => {
    expect(parsePreferencesBackup(text)).toEqual({ ok: false, reason });
  });

  test("a syntax error refuses", () => {
    expect(parsePreferencesBackup("{").ok).toBe(false);
  });
});

describe("import and undo", () => {
  test("changedFields names the differing fields in file order", () => {
    const imported = { ...backupFields(settings), theme: "light" as const, providerOrder: ["cursor", "claude", "codex"] as never };
    expect(changedFields(settings, imported)).toEqual(["theme", "providerOrder"]);
    expect(changedFields(settings, backupFields(settings))).toEqual([]);
  });

  test("undo restores only what still holds the imported value", () => {
    const before = backupFields(settings);
    const applied = { ...before, theme: "light" as const, providerOrder: ["cursor", "claude", "codex"] as never };
    const afterImport = { ...settings, ...applied };
    const changedAgain = { ...afterImport, theme: "system" as const };
    expect(undoChange(changedAgain, before, applied)).toEqual({ providerOrder: ["claude", "codex", "cursor"] });
    expect(undoChange(afterImport, before, applied)).toEqual({ theme: "dark", providerOrder: ["claude", "codex", "cursor"] });
  });
});
