// @vitest-environment jsdom
import { beforeEach, describe, expect, test } from "vitest";
import {
  defaultNotificationSettings,
  earlierSettingsKey,
  loadSettings,
  resetPreferences,
  sanitizeSettings,
  settingsKey,
  settlePendingWrite,
  toggleExpandedCard,
} from "../../src/settings/settings";

beforeEach(() => localStorage.clear());

describe("sanitizeSettings", () => {
  test("keeps built-in lists in fixed order and repairs the provider order", () => {
    const settings = sanitizeSettings({ enabled: ["cursor", "claude"], providerOrder: ["cursor", "cursor", "copilot"] });
    expect(settings.enabled).toEqual(["claude", "cursor"]);
    expect(settings.providerOrder).toEqual(["cursor", "claude", "codex"]);
  });

  test.each([
    ["refreshMinutes", "15", 15],
    ["refreshMinutes", 7, 5],
    ["historyDays", "90", 30],
    ["historyDays", 365, 365],
    ["trayProviders", "3", 1],
    ["theme", "blue", "system"],
    ["timeFormat", "24", "24"],
    ["resetStyle", "ABSOLUTE", "relative"],
    ["language", "de", "de"],
    ["language", "xx", "system"],
    ["demo", true, false],
  ])("%s %j loads as %j", (field, stored, loaded) => {
    expect(sanitizeSettings({ [field]: stored })[field as "theme"]).toBe(loaded);
  });

  test("caps lists and drops bad entries one by one", () => {
    const profiles = Array.from({ length: 13 }, (_, i) => ({
      key: `p${i}`,
      providerId: "codex",
      label: `Profile ${i}`,
      directory: `/home/u/p${i}`,
      extra: i,
    }));
    const alerts = [
      { key: "bad", providerId: "codex", threshold: 0, enabled: true },
      ...Array.from({ length: 13 }, (_, i) => ({ key: `a${i}`, providerId: "codex", threshold: 80, enabled: true })),
    ];
    const folds = Array.from({ length: 81 }, (_, i) => `core:codex:k${i}`);
    const connections = Array.from({ length: 65 }, (_, i) => ({ id: i === 0 ? "nope" : "zed", label: `L${i}`, consentVersion: 1 }));
    const settings = sanitizeSettings({ profiles, alerts, expandedCards: [...folds, "core:codex:bad key"], additionalConnections: connections });
    expect(settings.profiles).toHaveLength(12);
    expect(settings.profiles[0].extra).toBe(0);
    expect(settings.alerts.map((a) => a.key)).toEqual(Array.from({ length: 12 }, (_, i) => `a${i}`));
    expect(settings.expandedCards).toHaveLength(80);
    expect(settings.expandedCards![0]).toBe("core:codex:k1");
    expect(settings.additionalConnections).toEqual([{ id: "zed", label: "L1", consentVersion: 1, enabled: true }]);
  });

  test.each([
    [1, true],
    [100, true],
    [80.5, true],
    [0.99, false],
    [100.01, false],
    ["80", false],
    [Number.NaN, false],
    [Number.POSITIVE_INFINITY, false],
  ])("an alert threshold of %s is kept: %s", (threshold, kept) => {
    const settings = sanitizeSettings({ alerts: [{ key: "a", providerId: "codex", threshold, enabled: true }] });
    expect(settings.alerts.length === 1).toBe(kept);
  });

  test.each([
    ["Work", true],
    ["Wörk 2", true],
    ["Work\u001f", false],
    ["Work\u007f", false],
  ])("a connection labelled %j is kept: %s", (label, kept) => {
    const settings = sanitizeSettings({ additionalConnections: [{ id: "zed", label, consentVersion: 1 }] });
    expect(settings.additionalConnections).toHaveLength(kept ? 1 : 0);
  });

  test("a Claude alert stays only while live Claude readings are on", () => {
    const alert = { key: "c", providerId: "claude", threshold: 90, enabled: true };
    expect(sanitizeSettings({ alerts: [alert] }).alerts).toEqual([]);
    expect(sanitizeSettings({ alerts: [alert], claudeLive: true }).alerts).toEqual([alert]);
  });

  test.each([
    [{ provider: "codex", connection: "token-codex" }, true],
    [{ provider: "zed", connection: "additional:zed", metric: "Monthly" }, true],
    [{ provider: "deepseek", connection: "additional:deepseek" }, false],
    [{ provider: "codex", connection: "has space" }, false],
    [{ provider: "codex", connection: "codex", metric: " " }, false],
  ])("pin %j kept: %s", (pin, kept) => {
    expect(sanitizeSettings({ trayPin: pin }).trayPin).toEqual(kept ? pin : undefined);
  });
});

describe("storage", () => {
  test("reads the earlier key only while the current one is absent, without its demo flag", () => {
    localStorage.setItem(earlierSettingsKey, JSON.stringify({ refreshMinutes: 30, demo: true }));
    expect(loadSettings()).toMatchObject({ refreshMinutes: 30, demo: false });
    localStorage.setItem(settingsKey, JSON.stringify({ refreshMinutes: 60 }));
    expect(loadSettings().refreshMinutes).toBe(60);
  });

  test("unreadable storage gives the defaults", () => {
    localStorage.setItem(settingsKey, "{not json");
    expect(loadSettings()).toEqual(sanitizeSettings(undefined));
  });
});

test("reset keeps connections, alerts, consent, shortcut, notifications and language", () => {
  const current = sanitizeSettings({
    legalVersion: "1.1-providers-7",
    claudeLive: true,
    refreshMinutes: 30,
    providerOrder: ["cursor", "codex", "claude"],
    liveProviders: ["codex"],
    panelShortcut: "CommandOrControl+Shift+M",
    notifications: { enabled: true },
    language: "fr",
    pacing: true,
    alerts: [{ key: "a", providerId: "codex", threshold: 80, enabled: true }],
  });
  const reset = resetPreferences(current);
  expect(reset).toMatchObject({
    refreshMinutes: 5,
    providerOrder: ["claude", "codex", "cursor"],
    legalVersion: "1.1-providers-7",
    claudeLive: true,
    liveProviders: ["codex"],
    panelShortcut: "CommandOrControl+Shift+M",
    language: "fr",
    alerts: current.alerts,
  });
  expect(reset.notifications?.enabled).toBe(true);
  expect(reset).toMatchObject({ pacing: false, trayMetric: "session", trayProviders: 1, expandedCards: [] });
  expect(reset.trayPin).toBeUndefined();
});

describe("settlePendingWrite", () => {
  const generation = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const current = sanitizeSettings({
    enabled: ["claude"],
    pendingCredentialWrites: [{ id: "codex", generation }, { id: "external-zed", generation, label: "Mine" }],
    pendingCredentialRemovals: ["codex"],
  });

  test("a generation that no longer matches changes nothing", () => {
    expect(settlePendingWrite(current, { id: "codex", generation: "1f8fad5b-d9cb-469f-a165-70867728950e" }, true)).toEqual({});
  });

  test("a saved token makes the provider live through its token", () => {
    expect(settlePendingWrite(current, { id: "codex", generation }, true)).toEqual({
      pendingCredentialWrites: [{ id: "external-zed", generation, label: "Mine" }],
      pendingCredentialRemovals: [],
      demo: false,
      liveProviders: ["codex"],
      tokenProviders: ["codex"],
      enabled: ["claude", "codex"],
    });
  });

  test("a saved key adds the additional connection", () => {
    expect(settlePendingWrite(current, { id: "external-zed", generation, label: "Mine" }, true).additionalConnections).toEqual([
      { id: "zed", label: "Mine", consentVersion: 1, enabled: true },
    ]);
  });
});

test("toggleExpandedCard removes a listed key and keeps the last 80", () => {
  const list = Array.from({ length: 80 }, (_, i) => `core:codex:k${i}`);
  expect(toggleExpandedCard(list, "core:codex:k3")).toHaveLength(79);
  const added = toggleExpandedCard(list, "core:codex:new");
  expect(added).toHaveLength(80);
  expect(added.at(-1)).toBe("core:codex:new");
  expect(added[0]).toBe("core:codex:k1");
});

test("notification choices default to low-allowance and threshold notices, switched off", () => {
  const defaults = { enabled: false, low: true, thresholds: true, pace: false, resetMinutes: 0 };
  expect(defaultNotificationSettings).toEqual(defaults);
  expect(sanitizeSettings({ notifications: {} }).notifications).toEqual(defaults);
  expect(sanitizeSettings({ notifications: { low: "no", pace: 1, resetMinutes: 15 } }).notifications).toEqual(defaults);
});
