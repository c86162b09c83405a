// @vitest-environment jsdom
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, test } from "vitest";
import { AlertRulesSection } from "../../src/alerts/AlertRulesSection";
import { dismissAlert, evaluateAlerts, readDismissals, ruleChoices, withDismissal } from "../../src/alerts/alerts";
import { applyLanguage, loadLanguage } from "../../src/i18n/language";
import { setCurrentLocale } from "../../src/i18n/locale";
import { freshnessWindowMs } from "../../src/readings/fresh";
import type { AdditionalResult } from "../../src/readings/types";
import type { UsageAlert } from "../../src/settings/settings";
import { card, metric, minute, settingsWith, T0 } from "./fixtures";

const rule = (extra: Partial<UsageAlert> = {}): UsageAlert => ({ key: "r1", providerId: "codex", threshold: 80, enabled: true, ...extra });
const reset = T0 + 60 * minute;
const codex = (used: number, extra = {}) => card("codex", [metric("Session", used, reset)], { fetchedAt: T0, ...extra });

describe("evaluateAlerts", () => {
  test("fires at exactly the threshold with its key and message", () => {
    expect(evaluateAlerts([rule()], [codex(80)], T0, false)).toEqual([
      { key: `r1:codex:Session:${Math.round(reset / minute)}`, message: "Codex: Session is 80% used (alert at 80%)." },
    ]);
    expect(evaluateAlerts([rule()], [codex(79.9)], T0, false)).toEqual([]);
  });

  test("writes the threshold in the same digits as the use, here and in the settings page's list of rules", async () => {
    await loadLanguage("ar");
    applyLanguage("ar", ["ar-EG"]);
    // A formatter that writes Arabic-Indic digits, as a desktop web view may for Arabic.
    setCurrentLocale("ar-EG");
    try {
      const [alert] = evaluateAlerts([rule()], [codex(90)], T0, false);
      expect(alert.message).toContain("٩٠%");
      expect(alert.message).toContain("٨٠%");
      expect(alert.message).not.toMatch(/[0-9]/);
      const section = renderToStaticMarkup(
        createElement(AlertRulesSection, { settings: settingsWith({ alerts: [rule()] }), updateSettings: () => true }),
      );
      // The rule's line and its remove button's label.
      const list = section.match(/<ul class="quick-alert-rules">.*<\/ul>/)?.[0] ?? "";
      expect(list.match(/٨٠%/g)).toHaveLength(2);
      expect(list).not.toMatch(/[0-9]/);
    } finally {
      applyLanguage("en", ["en-US"]);
    }
  });

  test.each([
    ["cached", codex(95, { cached: true }), T0],
    ["history only", codex(95, { historyOnly: true }), T0],
    ["failed quota read", codex(95, { quotaState: "unavailable" }), T0],
    ["from the future", codex(95, { fetchedAt: T0 + 1 }), T0],
    ["past its reset", card("codex", [metric("Session", 100, T0)], { fetchedAt: T0 }), T0],
  ])("a %s reading raises nothing", (_name, reading, now) => {
    expect(evaluateAlerts([rule()], [reading], now, false)).toEqual([]);
  });

  test("nothing in demo mode or for a disabled rule", () => {
    expect(evaluateAlerts([rule()], [codex(95)], T0, true)).toEqual([]);
    expect(evaluateAlerts([rule({ enabled: false })], [codex(95)], T0, false)).toEqual([]);
  });

  test("freshness follows the refresh interval to the millisecond", () => {
    expect(freshnessWindowMs({ refreshMinutes: 5 })).toBe(10 * minute);
    expect(freshnessWindowMs({ refreshMinutes: 60 })).toBe(62 * minute);
    const at = (ms: number) => evaluateAlerts([rule()], [codex(90)], T0 + ms, false, 15).length;
    expect(at(17 * minute)).toBe(1);
    expect(at(17 * minute + 1)).toBe(0);
  });

  test("a rule for one connection ignores the others; a window without reset is of cycle unknown", () => {
    const work = card("codex", [metric("Weekly", 90, null)], { fetchedAt: T0, connectionKey: "work", accountLabel: "Work" });
    expect(evaluateAlerts([rule({ connection: "work" })], [codex(95), work], T0, false)).toEqual([
      { key: "r1:work:Weekly:unknown", message: "Codex · Work: Weekly is 90% used (alert at 80%)." },
    ]);
  });

  test("additional providers alert only from clean quota readings", () => {
    const id = "zai";
    const result = (extra: Partial<AdditionalResult> = {}, warning = false): AdditionalResult => ({
      id,
      label: "Team",
      loading: false,
      snapshot: { id, name: "Z.ai", plan: null, metrics: [metric("Monthly", 85, null)], amounts: [], fetchedAt: T0, cached: false, notice: null, warning },
      ...extra,
    });
    const rules = [rule({ providerId: id })];
    expect(evaluateAlerts(rules, [], T0, false, 5, [result()]).map((a) => a.message)).toEqual(["Z.ai · Team: Monthly is 85% used (alert at 80%)."]);
    expect(evaluateAlerts(rules, [], T0, false, 5, [result({}, true)])).toEqual([]);
    expect(evaluateAlerts(rules, [], T0, false, 5, [result({ error: "failed" })])).toEqual([]);
  });
});

describe("dismissals", () => {
  test("the 101st dismissal pushes out the oldest; a repeat moves to the end", () => {
    let list: string[] = [];
    for (let i = 0; i < 101; i += 1) list = withDismissal(list, `k${i}`);
    expect(list.length).toBe(100);
    expect(list[0]).toBe("k1");
    expect(withDismissal(["a", "b"], "a")).toEqual(["b", "a"]);
  });

  test("unreadable storage reads as none; a refused write still answers the list", () => {
    const store = new Map<string, string>();
    const storage = {
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => void store.set(k, v),
    } as Storage;
    for (const stored of ["{", '{"a":1}', '["a", 3, "b"]']) {
      store.set("tessaline.alert-dismissals.v1", stored);
      expect(readDismissals(storage)).toEqual(stored.startsWith("[") ? ["a", "b"] : []);
    }
    expect(dismissAlert("c", ["a"], storage)).toEqual(["a", "c"]);
    expect(readDismissals(storage)).toEqual(["a", "c"]);
    const refusing = { ...storage, setItem: () => { throw new Error("full"); } } as Storage;
    expect(dismissAlert("d", ["a"], refusing)).toEqual(["a", "d"]);
  });
});

describe("rule choices", () => {
  test("whole providers first, Claude only with live access, then single connections worth telling apart", () => {
    const settings = settingsWith({ profiles: [{ key: "p1", providerId: "codex", label: "Work", directory: "/w" }] });
    const pins = [
      { provider: "codex", connection: "codex", name: "Codex" },
      { provider: "codex", connection: "p1", name: "Codex · Work" },
      { provider: "cursor", connection: "cursor", name: "Cursor" },
    ];
    expect(ruleChoices(settings, false, pins).map((c) => c.name)).toEqual(["Codex", "Cursor", "Codex", "Codex · Work"]);
    expect(ruleChoices(settings, true, pins.slice(2)).map((c) => c.value)).toEqual(["claude", "codex", "cursor"]);
  });
});
