import { describe, expect, test } from "vitest";
import type { AdditionalSnapshot } from "../../src/bridge/types";
import type { AdditionalResult, CoreCard } from "../../src/readings/types";
import { trayPinChoices } from "../../src/readings/calculations";
import { pinOptions } from "../../src/settingsPage/layout";
import { composeTray, type TrayInputs } from "../../src/summary/tray";
import { card, hour, metric, minute, resultFor, settingsWith, T0 } from "./fixtures";

const codexCard = (extra: Partial<CoreCard> = {}) =>
  card("codex", [metric("Session", 22, T0 + 219 * minute, 300), metric("Weekly", 47, T0 + 102 * hour, 10080)], extra);

function additionalResult(id: string, snapshot: Partial<AdditionalSnapshot>): AdditionalResult {
  return {
    id,
    label: id,
    loading: false,
    snapshot: { id, name: id, plan: null, notice: null, cached: false, warning: false, fetchedAt: T0, metrics: [], amounts: [], ...snapshot },
  };
}

function inputs(records: CoreCard[], stored: Record<string, unknown> = {}, extra: Partial<TrayInputs> = {}): TrayInputs {
  const liveProviders = [...new Set(records.map((r) => r.id))];
  return {
    settings: settingsWith({ enabled: ["claude", "codex", "cursor"], liveProviders, claudeLive: true, ...stored }),
    now: T0,
    records,
    coreResults: records.map((record) => resultFor(record)),
    additional: [],
    page: "overview",
    railCore: liveProviders as TrayInputs["railCore"],
    railAdditional: [],
    ...extra,
  };
}

describe("one provider", () => {
  test("a live reading", () => {
    expect(composeTray(inputs([codexCard()]))).toEqual({
      summary: "Codex Session 78% left",
      status: { provider: "codex", remaining: 78, cached: false, demo: false, warning: false },
    });
  });

  test("the weekly window when asked for", () => {
    expect(composeTray(inputs([codexCard()], { trayMetric: "weekly" }))).toEqual({
      summary: "Codex Weekly 53% left",
      status: { provider: "codex", remaining: 53, cached: false, demo: false, warning: false },
    });
  });

  test("a cached reading of a failed read", () => {
    const cached = card("codex", [metric("Session", 80, T0 + 2 * hour, 300)], {
      cached: true,
      fetchedAt: T0 - 10 * minute,
      quotaState: "rate_limited",
    });
    const input = inputs([cached]);
    input.coreResults = [
      resultFor(cached, { error: "Usage limit reached.", quotaFailure: { code: "rate_limited", message: "Usage limit reached." } }),
    ];
    expect(composeTray(input)).toEqual({
      summary: "Codex Session 20% left (cached) · Codex: usage lookup failed; Codex: cached usage",
      status: { provider: "codex", remaining: 20, cached: true, demo: false, warning: true },
    });
  });

  test("an exhausted window", () => {
    const cursor = card("cursor", [metric("Monthly", 100, T0 + 9 * 24 * hour)]);
    expect(composeTray(inputs([cursor]))).toEqual({
      summary: "Cursor Monthly 0% left · Cursor: Monthly exhausted",
      status: { provider: "cursor", remaining: 0, cached: false, demo: false, warning: true },
    });
  });

  test("a reading older than two intervals is out of date, and a passed reset is due", () => {
    const old = card("codex", [metric("Session", 10, T0 - minute), metric("Weekly", 30, T0 + hour)], { fetchedAt: T0 - 11 * minute });
    expect(composeTray(inputs([old])).summary).toBe(
      "Codex Session 90% left · Codex: usage is out of date; Codex: Session reset is due",
    );
  });

  test("while nothing has been read and Cursor is loading", () => {
    const input = inputs([], {}, { railCore: ["cursor"] });
    input.coreResults = [
      { id: "cursor", key: "cursor", historyLoading: false, quotaLoading: true, loading: true, hasQuotaReader: true },
    ];
    expect(composeTray(input)).toEqual({
      summary: "Reading usage…",
      status: { provider: "cursor", value: "…", cached: false, demo: false, warning: false },
    });
  });

  test.each([
    [{}, [], "Choose your providers in Settings"],
    [{}, ["codex"], "Usage unavailable"],
  ])("fallback text with %j", (stored, railCore, summary) => {
    expect(composeTray(inputs([], stored, { railCore: railCore as TrayInputs["railCore"] }))).toEqual({ summary, status: null });
  });

  test("history only reads as recorded local history", () => {
    const history = card("claude", [], { historyOnly: true, plan: "Local history", quotaState: undefined });
    expect(composeTray(inputs([history])).summary).toBe("Recorded local history");
  });
});

describe("several providers", () => {
  const claude = card("claude", [metric("Session", 10, T0 + hour, 300)]);
  const cursor = card("cursor", [metric("Monthly", 76, T0 + 200 * hour)]);
  const additional = [
    additionalResult("zed", { name: "Zed", metrics: [metric("Edit predictions", 30, T0 + 10 * hour)] }),
    additionalResult("deepseek", { name: "DeepSeek", amounts: [{ label: "Balance", value: 12.5, currency: "USD", unit: "" }] }),
  ];

  test("three of five are sent and the rest counted", () => {
    const input = inputs([claude, codexCard(), cursor], { trayProviders: 3 }, { additional });
    expect(composeTray(input)).toEqual({
      summary: "Claude Session 90% left · Codex Session 78% left · Cursor Monthly 24% left",
      status: { provider: "claude", remaining: 90, cached: false, demo: false, warning: false },
      items: [
        { provider: "claude", remaining: 90, cached: false, demo: false, warning: false },
        { provider: "codex", remaining: 78, cached: false, demo: false, warning: false },
        { provider: "cursor", remaining: 24, cached: false, demo: false, warning: true },
      ],
      more: 2,
    });
  });

  test("five include additional windows and amounts; a pin goes first", () => {
    const input = inputs(
      [claude, codexCard(), cursor],
      { trayProviders: 5, trayPin: { provider: "zed", connection: "additional:zed" }, additionalConnections: [{ id: "zed", label: "Zed", consentVersion: 1 }] },
      { additional },
    );
    const tray = composeTray(input);
    expect(tray.items?.map((item) => [item.provider, item.remaining ?? item.value])).toEqual([
      ["zed", 70],
      ["claude", 90],
      ["codex", 78],
      ["cursor", 24],
      ["deepseek", "USD 12.50"],
    ]);
    expect(tray.more).toBe(0);
    expect(tray.status).toEqual({ provider: "zed", remaining: 70, cached: false, demo: false, warning: false });
    expect(tray.summary.startsWith("Zed Edit predictions 70% left · Claude Session 90% left")).toBe(true);
  });
});

describe("pins and limits", () => {
  test("a pin on a window that has just reset shows a dash until it is read again", () => {
    const input = inputs([codexCard()], { trayPin: { provider: "codex", connection: "codex", metric: "Hourly" } });
    expect(composeTray(input)).toMatchObject({
      summary: "Codex · Hourly · Usage unavailable · Codex Session 78% left",
      status: { provider: "codex", value: "—", cached: false, demo: false, warning: false },
    });
  });

  test("demo mode marks the summary and carries no warnings", () => {
    const demo = card("cursor", [metric("Monthly", 100, T0 + hour)]);
    const input = inputs([demo]);
    input.settings = { ...input.settings, demo: true };
    expect(composeTray(input)).toEqual({
      summary: "Demo · Cursor Monthly 0% left",
      status: { provider: "cursor", remaining: 0, cached: false, demo: true, warning: false },
    });
  });

  test("a summary over 1,024 characters is cut to 1,023 and an ellipsis", () => {
    const long = card("codex", [metric("x".repeat(1_500), 10, T0 + hour)]);
    const summary = composeTray(inputs([long])).summary;
    expect([...summary]).toHaveLength(1_024);
    expect(summary.endsWith("…")).toBe(true);
  });

  test("an amount text that the menu bar cannot hold is shortened and cleaned", () => {
    const input = inputs([], {}, {
      page: "additional:crofai",
      additional: [
        additionalResult("crofai", { name: "CrofAI", amounts: [{ label: "Credits", value: 123456.5, currency: null, unit: "credits\u0007 of the monthly team allowance" }] }),
      ],
    });
    const value = composeTray(input).status?.value ?? "";
    expect([...value].length).toBeLessThanOrEqual(48);
    expect(value).not.toMatch(/[\u0000-\u001f]/);
    expect(value.startsWith("123,456.5 credits of the")).toBe(true);
  });
});

describe("an amount wider than the tray's icon", () => {
  // The icon shows what fits of a value; the summary, which the tray's tooltip shows, carries all
  // of it.
  test("is whole in the summary", () => {
    const input = inputs([], {}, {
      page: "additional:deepseek",
      additional: [additionalResult("deepseek", { name: "DeepSeek", amounts: [{ label: "Balance", value: 1234.5, currency: "USD", unit: "" }] })],
    });
    const tray = composeTray(input);
    expect(tray.status?.value).toBe("USD 1,234.50");
    expect(tray.summary).toBe("DeepSeek · Balance: USD 1,234.50");
  });
});

describe("the pin's window choices", () => {
  const zed = additionalResult("zed", {
    metrics: [metric("Edit predictions", 30, T0 + hour, 43200), metric("Passed", 10, T0 - minute, 43200)],
  });
  const windowsOf = (pin: { provider: string; connection: string; metric?: string }, records: CoreCard[]) => {
    const settings = settingsWith({
      enabled: ["claude", "codex", "cursor"],
      liveProviders: ["codex"],
      trayPin: pin,
      additionalConnections: [{ id: "zed", label: "Zed", consentVersion: 1 }],
    });
    return pinOptions(settings, trayPinChoices(settings), records, [zed], T0).windows.map((option) => option.value);
  };

  test("an additional provider's pin offers its snapshot's windows that have not reset", () => {
    expect(windowsOf({ provider: "zed", connection: "additional:zed" }, [codexCard()])).toEqual(["", "Edit predictions"]);
  });

  test("a built-in pin offers its record's windows and keeps its own label when gone", () => {
    expect(windowsOf({ provider: "codex", connection: "codex" }, [codexCard()])).toEqual(["", "Session", "Weekly"]);
    expect(windowsOf({ provider: "codex", connection: "codex", metric: "Monthly" }, [codexCard()])).toEqual(["", "Session", "Weekly", "Monthly"]);
  });
});
