import { describe, expect, test } from "vitest";
import type { HistoryDay } from "../../src/bridge/types";
import { dates, day, history } from "./fixtures";
import { formatDay } from "../../src/i18n/format";
import { dayCost, historyBuckets, isPricedDay, modelShare, summarizeHistory } from "../../src/history/summary";

const idle = (count: number) => dates(count).map((date) => day(date));

describe("day rules", () => {
  test.each([
    ["priced day", day("2025-03-01", 500, 0.5), 0.5, true],
    ["idle day", day("2025-03-01", 0, 0), 0, false],
    ["all tokens unpriced, scan wrote 0", day("2025-03-01", 1000, 0, { unpricedTokens: 1000 }), null, false],
    ["partly unpriced", day("2025-03-01", 1000, 0.2, { unpricedTokens: 400 }), 0.2, true],
    ["no cost from the scan", day("2025-03-01", 1000, null), null, false],
  ])("%s", (_name, d, cost, priced) => {
    expect(dayCost(d)).toBe(cost);
    expect(isPricedDay(d)).toBe(priced);
  });
});

describe("summarizeHistory", () => {
  const window = dates(30); // 2025-02-19 .. 2025-03-20
  const pricedLastWeek = (today: HistoryDay) =>
    history([...window.slice(0, -1).map((date) => day(date, date === "2025-03-13" ? 2_000 : 0, date === "2025-03-13" ? 1.5 : 0)), today]);

  test.each([
    {
      name: "coverage start inside the window",
      h: history(window.map((date) => day(date, 100, 0.01)), { coverageStart: "2025-03-10" }),
      expected: { start: "2025-03-10", recorded: 11, shorter: true, total: 1_100, cost: 0.11, priced: true, label: "Since Mar 10" },
    },
    {
      name: "coverage start null records nothing",
      h: history(window.map((date) => day(date, 100, 0.01)), { coverageStart: null }),
      expected: { start: null, recorded: 0, shorter: false, total: 0, cost: null, priced: false, label: "Last 30 days" },
    },
    {
      name: "no coverage field: the first day is the start",
      h: history(window.map((date) => day(date, 10, 0.001))),
      expected: { start: "2025-02-19", recorded: 30, shorter: false, total: 300, priced: true, label: "Last 30 days" },
    },
    {
      name: "fully unpriced days have no cost",
      h: history(window.map((date) => day(date, 1_000, 0, { unpricedTokens: 1_000 }))),
      expected: { recorded: 30, total: 30_000, cost: null, priced: false },
    },
    {
      name: "a priced day beside a fully unpriced one keeps its cost",
      h: history([day("2025-03-19", 1_000, 0, { unpricedTokens: 1_000 }), day("2025-03-20", 500, 0.25)]),
      expected: { total: 1_500, cost: 0.25, priced: true, label: "Last 2 days" },
    },
    {
      name: "a partly priced day without a cost drops the whole range",
      h: history([day("2025-03-19", 1_000, null, { unpricedTokens: 400 }), day("2025-03-20", 500, 0.25)]),
      expected: { cost: null, priced: true },
    },
    {
      name: "an idle history that never priced anything",
      h: history(idle(30)),
      expected: { total: 0, cost: null, priced: false },
    },
  ])("$name", ({ h, expected }) => {
    const s = summarizeHistory(h);
    const { recorded, cost, ...rest } = expected as Record<string, unknown>;
    expect(s).toMatchObject(rest);
    if (recorded !== undefined) expect(s.recorded).toHaveLength(recorded as number);
    if (cost === null) expect(s.cost).toBeNull();
    else if (cost !== undefined) expect(s.cost).toBeCloseTo(cost as number, 9);
  });

  test("an idle range is worth 0 only when the history has priced another day", () => {
    const withPriced = pricedLastWeek(day("2025-03-20", 0, 0));
    expect(summarizeHistory(withPriced, withPriced.days.slice(-1)).cost).toBe(0);
    const never = history(idle(30));
    expect(summarizeHistory(never, never.days.slice(-1)).cost).toBeNull();
    expect(summarizeHistory(never, never.days.slice(-1)).label).toBe("Last 1 day");
  });

  test("an empty range has no days, no total and no cost", () => {
    const s = summarizeHistory(pricedLastWeek(day("2025-03-20", 0, 0)), []);
    expect(s).toMatchObject({ recorded: [], total: 0, cost: null, shorter: false });
  });

  test("unpriced models add up per name, largest first, ties by name", () => {
    const h = history([
      day("2025-03-18", 300, 0, { unpricedTokens: 300, unpricedModels: { zeta: 100, beta: 200 } }),
      day("2025-03-19", 300, 0, { unpricedTokens: 300, unpricedModels: { alpha: 300 } }),
      day("2025-03-20", 350, 0, { unpricedTokens: 350, unpricedModels: { zeta: 250, gamma: 100 } }),
    ]);
    const s = summarizeHistory(h);
    expect(s.unpriced).toBe(950);
    expect(s.unpricedModels).toEqual([
      ["zeta", 350],
      ["alpha", 300],
      ["beta", 200],
      ["gamma", 100],
    ]);
  });

  test("days before the start count toward no total", () => {
    const h = history([day("2025-03-18", 5_000, 5, { unpricedTokens: 10, unpricedModels: { old: 10 } }), day("2025-03-19", 7, 0.01)], {
      coverageStart: "2025-03-19",
    });
    expect(summarizeHistory(h)).toMatchObject({ total: 7, unpriced: 0, unpricedModels: [], shorter: true });
  });
});

describe("historyBuckets", () => {
  test.each([
    [365, 53, 1],
    [90, 90, 1],
    [91, 13, 7],
    [30, 30, 1],
  ])("%i days draw %i bars, the last of %i day(s)", (count, bars, lastSize) => {
    const h = history(idle(count), { periodDays: count });
    const buckets = historyBuckets(h, summarizeHistory(h));
    expect(buckets).toHaveLength(bars);
    expect(buckets.at(-1)!.size).toBe(lastSize);
  });

  test("a week straddling the start counts only its recorded days", () => {
    const all = dates(98);
    const h = history(
      all.map((date) => day(date, 10, 0.01)),
      { coverageStart: all[10] },
    );
    const [first, second, third] = historyBuckets(h, summarizeHistory(h));
    expect(first).toMatchObject({ label: `${formatDay(all[0])} – ${formatDay(all[6])}`, recorded: 0, total: 0 });
    expect(second).toMatchObject({ recorded: 4, size: 7, total: 40 });
    expect(third).toMatchObject({ recorded: 7, total: 70 });
  });
});

describe("modelShare", () => {
  test.each([
    [25, 100, "25"],
    [1, 3, "33.3"],
    [1, 2_000, "<0.1"],
    [0, 100, "0"],
    [10, 0, "0"],
  ])("%i of %i is %s", (tokens, total, share) => {
    expect(modelShare(tokens, total)).toBe(share);
  });
});
