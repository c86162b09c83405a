import { describe, expect, test } from "vitest";
import type { AdditionalSnapshot } from "../../src/bridge/types";
import {
  cachedReadingExpiry,
  paceProjection,
  pickMetric,
  planDisplayName,
  resetText,
  trayPinChoices,
  trayRemaining,
  visibleMetrics,
  visibleReadings,
} from "../../src/readings/calculations";
import { card, hour, metric, minute, settingsWith, T0 } from "./fixtures";

describe("visibleMetrics", () => {
  const weekly = metric("Weekly", 40, T0 + 30 * hour);
  const noReset = metric("Session", 10, null);
  const cached = card("claude", [weekly, noReset], { cached: true, fetchedAt: T0 });

  test.each([
    ["a live card shows everything", card("claude", [weekly, noReset]), T0 + 48 * hour, 2],
    ["a cached card 23 hours old keeps a window that resets later", cached, T0 + 23 * hour, 1],
    ["a cached card past 24 hours shows nothing", cached, T0 + 24 * hour + 1, 0],
    ["a cached card read in the future shows nothing", cached, T0 - 1, 0],
    ["a window without reset time stays 5 minutes", cached, T0 + 300_000, 2],
    ["and then goes", cached, T0 + 300_001, 1],
  ])("%s", (_name, input, now, count) => {
    expect(visibleMetrics(input, now)).toHaveLength(count);
  });
});

describe("cached additional readings", () => {
  const reading = (id: string): AdditionalSnapshot => ({
    id,
    name: id,
    plan: null,
    notice: null,
    cached: true,
    warning: false,
    fetchedAt: T0,
    metrics: [metric("Monthly", 50, null)],
    amounts: [{ label: "Balance", value: 3, currency: "USD", unit: "" }],
  });

  test.each([
    ["kiro", 15 * minute],
    ["jetbrains", 24 * hour],
    ["deepseek", 5 * minute],
  ])("%s expires %d ms after its reading, amounts included", (id, life) => {
    const snapshot = reading(id);
    expect(cachedReadingExpiry(snapshot)).toBe(T0 + life + 1);
    expect(visibleReadings(snapshot, T0 + life).amounts).toHaveLength(1);
    expect(visibleReadings(snapshot, T0 + life + 1)).toEqual({ metrics: [], amounts: [] });
  });
});

test.each([
  [99.6, 1],
  [0.4, 99],
  [100, 0],
  [0, 100],
  [150, 0],
  [-5, 100],
  [47, 53],
])("trayRemaining(%d) = %d", (used, left) => {
  expect(trayRemaining(used)).toBe(left);
});

describe("pickMetric", () => {
  const metrics = [metric("Session", 20, null), metric("Weekly (Opus)", 90, null), metric("Weekly", 60, null)];
  test.each([
    ["weekly", "Weekly (Opus)"],
    ["session", "Session"],
    ["lowest", "Weekly (Opus)"],
  ] as const)("%s picks %s", (choice, label) => {
    expect(pickMetric(metrics, choice)?.label).toBe(label);
  });
  test("falls back to the first window, and to none for no windows", () => {
    expect(pickMetric([metric("Monthly", 5, null)], "session")?.label).toBe("Monthly");
    expect(pickMetric([], "lowest")).toBeUndefined();
  });
});

describe("paceProjection", () => {
  const window = (elapsedMinutes: number, used = 20, period = 300) =>
    metric("Session", used, T0 + (300 - elapsedMinutes) * minute, period);

  test("a 5-hour window 30 minutes in with 20 % used projects 200 %", () => {
    const pace = paceProjection(window(30), T0)!;
    expect(pace.elapsedPercent).toBeCloseTo(10);
    expect(pace.projected).toBeCloseTo(200);
    expect(pace.spare).toBeCloseTo(-100);
  });

  test.each([
    ["too early in the window", window(2)],
    ["no period", metric("Session", 20, T0 + 270 * minute)],
    ["a period over a year", metric("Long", 1, T0 + minute, 525_601)],
    ["no reset time", metric("Session", 20, null, 300)],
    ["a negative use", window(30, -1)],
    ["the window has ended", metric("Session", 20, T0, 300)],
  ])("nothing for %s", (_name, input) => {
    expect(paceProjection(input, T0)).toBeUndefined();
  });
});

test.each([
  [null, "Reset time unavailable"],
  [T0, "Reset due · refresh to update"],
  [T0 + 125 * minute, "Resets in 2h 5m"],
  [T0 + 36 * hour, "Resets in 1d 12h"],
  [T0 + 30_000, "Resets in 1m"],
])("resetText for a reset at %s", (resetAt, text) => {
  expect(resetText({ resetAt }, T0, { resetStyle: "relative" })).toBe(text);
});

test.each([
  ["prolite", "Pro 5x"],
  ["self_serve_business_prolite", "Business Premium"],
  ["team_plus", "team plus"],
  ["unknown", "Subscription"],
  ["PLUS", "Plus"],
])("Codex plan %s reads %s", (plan, name) => {
  expect(planDisplayName({ id: "codex", plan })).toBe(name);
});

test("other providers' plans are shown unchanged", () => {
  expect(planDisplayName({ id: "claude", plan: "max_5x" })).toBe("max_5x");
});

test("pin choices name token and profile connections and leave Claude out while it is not live", () => {
  const settings = settingsWith({
    enabled: ["claude", "codex"],
    liveProviders: ["claude", "codex"],
    tokenProviders: ["codex"],
    profiles: [
      { key: "work", providerId: "codex", label: "Work", directory: "/home/u/.codex-work" },
      { key: "c2", providerId: "claude", label: "Second", directory: "/home/u/.claude-2" },
    ],
    additionalConnections: [
      { id: "zed", label: "Zed", consentVersion: 1 },
      { id: "openrouter", label: "Team key", consentVersion: 1 },
      { id: "deepseek", label: "DeepSeek", consentVersion: 1 },
    ],
  });
  expect(trayPinChoices(settings).map((choice) => [choice.name, choice.connection, choice.view])).toEqual([
    ["Codex · Account token", "token-codex", "codex"],
    ["Zed", "additional:zed", "additional:zed"],
    ["OpenRouter · Team key", "additional:openrouter", "additional:openrouter"],
  ]);
});
