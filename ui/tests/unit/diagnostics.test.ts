import { describe, expect, test } from "vitest";
import type { LookupRecord } from "../../src/bridge/bridge";
import type { AdditionalSnapshot, UsageHistory } from "../../src/bridge/types";
import { ageSeconds, buildDiagnosticsReport, type DiagnosticsInputs, diagnosticsPlatform, diagnosticsText } from "../../src/diagnostics/report";
import type { AdditionalResult } from "../../src/readings/types";
import { card, metric, resultFor, settingsWith, T0 } from "./fixtures";

const history: UsageHistory = {
  available: true,
  partial: true,
  recordCount: 12,
  scannedAt: T0,
  today: "2026-03-10",
  days: [
    { date: "2026-03-09", inputTokens: 10, cachedInputTokens: 0, cacheWriteTokens: 0, outputTokens: 5, totalTokens: 4242, estimatedCostUsd: 7.77 },
    { date: "2026-03-10", inputTokens: 10, cachedInputTokens: 0, cacheWriteTokens: 0, outputTokens: 5, totalTokens: 15, estimatedCostUsd: 0.01 },
  ],
  models: [],
};

const additionalSnapshot: AdditionalSnapshot = {
  id: "openrouter",
  name: "OpenRouter",
  plan: "Team plan",
  metrics: [metric("Credits", 40, null)],
  amounts: [
    { label: "Credits remaining", value: 93.5, currency: "USD", unit: null },
    { label: "Spent", value: 6.5, currency: "USD", unit: null },
  ],
  fetchedAt: T0 - 90_500,
  cached: true,
  notice: null,
  warning: true,
};

const lookups: LookupRecord[] = [
  { command: "refresh_provider", provider: "codex", startedAt: T0 - 5_000, durationMs: 120, outcome: "success" },
  { command: "refresh_additional_provider", provider: "openrouter", startedAt: T0 - 1_000, durationMs: null, outcome: "pending" },
];

function inputs(extra: Partial<DiagnosticsInputs> = {}): DiagnosticsInputs {
  return {
    settings: settingsWith({ refreshMinutes: 15, historyDays: 90 }),
    core: [],
    additional: [],
    lookups: [],
    native: true,
    userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15",
    ...extra,
  };
}

// Everything personal the readers hold, which must never reach the report.
const codex = card("codex", [metric("Session", 37.5, T0 - 1), metric("Weekly", 12, T0), metric("Monthly", 3, T0 + 1)], {
  accountLabel: "someone@example.com",
  connectionKey: "profile-/home/someone/.codex-work",
  fetchedAt: T0 - 61_999,
  cached: true,
  quotaState: "live",
  history,
  spendToday: 7.77,
});
const claudeLocal = card("claude", [], { historyOnly: true, quotaState: undefined, fetchedAt: undefined, history });
const additionalResult: AdditionalResult = { id: "openrouter", label: "Work key for Jo", snapshot: additionalSnapshot, loading: false, error: "HTTP 500 from /v1/key" };

describe("diagnostics report", () => {
  test("keys come in their fixed order, at top level and in every entry", () => {
    const report = buildDiagnosticsReport(
      inputs({
        core: [resultFor(codex, { label: "someone@example.com" })],
        additional: [additionalResult],
        lookups,
      }),
      T0,
    );
    expect(Object.keys(report)).toEqual([
      "kind",
      "formatVersion",
      "appVersion",
      "buildId",
      "generatedAt",
      "runtime",
      "platform",
      "scope",
      "timingScope",
      "settings",
      "core",
      "additional",
      "lookups",
    ]);
    expect(Object.keys(report.settings)).toEqual(["refreshMinutes", "historyDays", "demo"]);
    expect(Object.keys(report.core[0])).toEqual([
      "provider",
      "pending",
      "historyPending",
      "quotaState",
      "cached",
      "ageSeconds",
      "quotaWindows",
      "expiredWindows",
      "history",
    ]);
    expect(Object.keys(report.core[0].history!)).toEqual(["available", "partial", "days"]);
    expect(Object.keys(report.additional[0])).toEqual([
      "provider",
      "source",
      "pending",
      "failed",
      "cached",
      "warning",
      "ageSeconds",
      "quotaWindows",
      "reportedAmountFields",
    ]);
    expect(Object.keys(report.lookups[0])).toEqual(["command", "provider", "startedAt", "durationMs", "outcome"]);
  });

  test("one now serves the time, every age and every expiry", () => {
    const report = buildDiagnosticsReport(
      inputs({ core: [resultFor(codex)], additional: [additionalResult], lookups }),
      T0,
    );
    expect(report).toMatchObject({
      kind: "TessalineDiagnostics",
      formatVersion: 1,
      appVersion: "0.1.5",
      generatedAt: "2026-03-10T09:00:00.000Z",
      runtime: "native",
      platform: "linux",
      settings: { refreshMinutes: 15, historyDays: 90, demo: false },
    });
    expect(report.buildId).toMatch(/^[0-9a-f]{12}$/);
    // Resets one before and exactly at now have passed; one after has not.
    expect(report.core).toEqual([
      {
        provider: "codex",
        pending: false,
        historyPending: false,
        quotaState: "live",
        cached: true,
        ageSeconds: 61,
        quotaWindows: 3,
        expiredWindows: 2,
        history: { available: true, partial: true, days: 2 },
      },
    ]);
    expect(report.additional).toEqual([
      {
        provider: "openrouter",
        source: "api",
        pending: false,
        failed: true,
        cached: true,
        warning: true,
        ageSeconds: 90,
        quotaWindows: 1,
        reportedAmountFields: 2,
      },
    ]);
    expect(report.lookups).toEqual(lookups);
  });

  test.each([
    ["no time", undefined, null],
    ["a time that is not a number", "1700000000000", null],
    ["an endless time", Infinity, null],
    ["a time after now", T0 + 1, "future"],
    ["now", T0, 0],
    ["999 ms ago", T0 - 999, 0],
    ["1 s ago", T0 - 1_000, 1],
    ["an hour and a half ago", T0 - 5_400_500, 5_400],
  ])("the age of a reading with %s", (_, fetchedAt, expected) => {
    expect(ageSeconds(fetchedAt, T0)).toBe(expected);
  });

  test.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15", "macOS"],
    ["something MAC-like", "macOS"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/120", "Windows"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "linux"],
    ["Mozilla/5.0 (X11; FreeBSD amd64)", "other"],
  ])("the platform of %s is %s", (agent, platform) => {
    expect(diagnosticsPlatform(agent)).toBe(platform);
  });

  test("connections without readings: local history only, failures, unknown providers", () => {
    const report = buildDiagnosticsReport(
      inputs({
        native: false,
        core: [
          resultFor(claudeLocal, { hasQuotaReader: false }),
          {
            id: "cursor",
            key: "cursor",
            error: "Cursor is rate limiting requests.",
            quotaFailure: { code: "rate_limited", message: "Cursor is rate limiting requests." },
            historyLoading: false,
            quotaLoading: true,
            loading: true,
            hasQuotaReader: true,
          },
        ],
        additional: [{ id: "not-in-the-catalog", label: "Mine", loading: true }],
      }),
      T0,
    );
    expect(report.runtime).toBe("web-preview");
    expect(report.core.map(({ quotaState, ageSeconds: age, quotaWindows, expiredWindows, history: h, pending }) => ({
      quotaState,
      age,
      quotaWindows,
      expiredWindows,
      history: h,
      pending,
    }))).toEqual([
      { quotaState: "unavailable", age: null, quotaWindows: 0, expiredWindows: 0, history: { available: true, partial: true, days: 2 }, pending: false },
      { quotaState: "rate_limited", age: null, quotaWindows: 0, expiredWindows: 0, history: null, pending: true },
    ]);
    expect(report.additional).toEqual([
      {
        provider: "unknown",
        source: "unknown",
        pending: true,
        failed: false,
        cached: false,
        warning: false,
        ageSeconds: null,
        quotaWindows: 0,
        reportedAmountFields: 0,
      },
    ]);
  });

  test("with no connection the lists are empty and only what was timed is listed", () => {
    const report = buildDiagnosticsReport(inputs({ lookups: lookups.slice(0, 1) }), T0);
    expect(report.core).toEqual([]);
    expect(report.additional).toEqual([]);
    expect(report.lookups).toHaveLength(1);
  });

  test("the text holds no label, path, value, plan, amount or error of any reading", () => {
    const text = diagnosticsText(
      buildDiagnosticsReport(
        inputs({ core: [resultFor(codex, { label: "someone@example.com", error: "Token at /home/someone expired" })], additional: [additionalResult], lookups }),
        T0,
      ),
    );
    for (const secret of ["someone", "/home", ".codex-work", "Work key for Jo", "37.5", "4242", "7.77", "93.5", "6.5", "Team plan", "Credits", "Session", "HTTP 500"]) {
      expect(text).not.toContain(secret);
    }
    // Indented by two blanks, as saved.
    expect(text.split("\n")[1]).toBe('  "kind": "TessalineDiagnostics",');
  });
});
