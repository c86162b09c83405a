import { describe, expect, test } from "vitest";
import { costRow, costTotals, historyRange } from "../../src/costs/costs";
import { card, dates, day, history, resultFor } from "./fixtures";

const window = dates(30); // ..2025-03-20
const priced = history(window.map((date, i) => day(date, 1_000 * (i + 1), 0.1 * (i + 1))), { rateTableDate: "2025-03-01" });

describe("historyRange", () => {
  test.each([
    ["Today", ["2025-03-20"]],
    ["Yesterday", ["2025-03-19"]],
    ["30 Days", window],
  ] as const)("%s covers its days", (range, expected) => {
    expect(historyRange(priced, range).recorded.map((d) => d.date)).toEqual(expected);
  });

  test.each([90, 365])("30 Days of a %d-day history covers its last 30 days only", (length) => {
    const long = history(
      dates(length).map((date) => day(date, 1_000, 1)),
      { periodDays: length },
    );
    const summary = historyRange(long, "30 Days");
    expect(summary.recorded.map((d) => d.date)).toEqual(dates(30));
    expect([summary.total, summary.cost]).toEqual([30_000, 30]);
  });

  test("yesterday of a one-day history has no days and no cost", () => {
    const summary = historyRange(history([day("2025-03-20", 100, 0.1)]), "Yesterday");
    expect(summary.recorded).toEqual([]);
    expect(summary.cost).toBeNull();
  });
});

describe("costRow", () => {
  const withHistory = (h = priced, extra = {}) => resultFor(card("codex", [], { history: h, ...extra }));

  test("a priced range is priced, with the history's rate date", () => {
    const row = costRow(withHistory(), "Today");
    expect(row).toMatchObject({ cost: 3, status: "Priced", rateTableDate: "2025-03-01", label: "Last 1 day" });
    expect(row.note).toBeUndefined();
  });

  test("an account label joins the name", () => {
    expect(costRow(withHistory(priced, { accountLabel: "Work" }), "Today").name).toBe("Codex");
    expect(costRow({ ...withHistory(), label: "Work" }, "Today").name).toBe("Codex · Work");
  });

  test("recorded but unpriced tokens are reported, not counted as zero", () => {
    const unpriced = history([day("2025-03-20", 1_500, 0, { unpricedTokens: 1_500, unpricedModels: { m: 1_500 } })]);
    expect(costRow(withHistory(unpriced), "Today")).toMatchObject({
      cost: null,
      status: "Not priced",
      note: "1.5K recorded tokens",
      unpriced: 1_500,
      unpricedModels: [["m", 1_500]],
    });
  });

  test.each([
    ["while the history is read", { historyLoading: true }, "Reading…", "Reading recorded usage…"],
    ["when the history could not be read", { error: "Recorded local history could not be read." }, "Unavailable", "Recorded local history could not be read. Try refreshing."],
    ["without any history", {}, "Unavailable", "No recorded token history for this period."],
  ])("a connection without history %s", (_name, extra, status, note) => {
    const result = { ...resultFor(card("claude", [], { historyOnly: true })), ...extra };
    expect(costRow(result, "30 Days")).toMatchObject({ cost: null, status, note, unpriced: 0, label: "" });
  });

  test("an unavailable history gives no value even when its days would", () => {
    expect(costRow(withHistory({ ...priced, available: false }), "Today").cost).toBeNull();
  });
});

describe("costTotals", () => {
  test("adds priced rows only and lists rate dates once, first seen first", () => {
    const a = costRow(resultFor(card("codex", [], { history: priced })), "30 Days");
    const b = costRow(resultFor(card("claude", [], { history: { ...priced, rateTableDate: "2025-02-01" }, connectionKey: "c" })), "Today");
    const none = costRow(resultFor(card("claude", [], { connectionKey: "d" })), "Today");
    const totals = costTotals([a, b, none, a], "30 Days");
    expect(totals.total).toBeCloseTo(46.5 + 3 + 46.5);
    expect(totals).toMatchObject({ priced: 3, allPriced: false, rateDates: ["2025-03-01", "2025-02-01"] });
  });

  test("labels show only for 30 days when a row is shorter", () => {
    const shorter = costRow(resultFor(card("codex", [], { history: { ...priced, coverageStart: "2025-03-10" } })), "30 Days");
    expect(shorter.label).toBe("Since Mar 10");
    expect(costTotals([shorter], "30 Days").showLabels).toBe(true);
    expect(costTotals([shorter], "Today").showLabels).toBe(false);
    expect(costTotals([costRow(resultFor(card("codex", [], { history: priced })), "30 Days")], "30 Days").showLabels).toBe(false);
  });
});
