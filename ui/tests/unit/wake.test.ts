import { describe, expect, test } from "vitest";
import { coreConnections } from "../../src/connections/connections";
import { noticesChunks } from "../../src/consent/documents";
import { trayPinChoices } from "../../src/readings/calculations";
import { freshnessWindowMs, freshReadings } from "../../src/readings/fresh";
import { lowAllowances } from "../../src/readings/lowAllowances";
import { HeightRequests } from "../../src/wake/height";
import { nextDisplayChange, wakeDeadline } from "../../src/wake/schedule";
import { card, flush, hour, metric, minute, settingsWith, T0 } from "./fixtures";

describe("freshness", () => {
  test.each([
    [1, 10],
    [5, 10],
    [15, 17],
    [30, 32],
    [60, 62],
  ])("refreshMinutes %d keeps readings fresh for %d minutes", (refreshMinutes, minutes) => {
    expect(freshnessWindowMs(settingsWith({ refreshMinutes }))).toBe(minutes * minute);
  });

  const settings = settingsWith({ liveProviders: ["claude", "codex"], refreshMinutes: 15 });
  const connections = coreConnections(settings);
  const codex = (extra = {}) => card("codex", [metric("Session", 80, T0 + hour), metric("Bad\u0001", 10, null)], extra);

  test.each([
    ["a reading 17 minutes old", codex({ fetchedAt: T0 - 17 * minute }), 1],
    ["one 17 minutes and 1 ms old", codex({ fetchedAt: T0 - 17 * minute - 1 }), 0],
    ["one fetched in the future", codex({ fetchedAt: T0 + 1 }), 0],
    ["a cached reading", codex({ cached: true }), 0],
    ["a rate-limited one", codex({ quotaState: "rate_limited" }), 0],
    ["Claude while live usage is off", card("claude", [metric("Session", 80, null)]), 0],
  ])("%s gives %d fresh windows", (_name, record, count) => {
    expect(freshReadings(settings, connections, [record], [], T0)).toHaveLength(count);
  });
});

describe("low allowances", () => {
  const settings = settingsWith({ liveProviders: ["codex", "cursor"] });
  const choices = trayPinChoices(settings);
  const reading = (connection: string, label: string, usedPercent: number, providerId = connection) => ({
    providerId,
    connection,
    label,
    usedPercent,
    resetAt: T0 + hour,
    fetchedAt: T0,
  });

  test("one entry per connection with its worst window, least left first", () => {
    const entries = lowAllowances(
      [reading("codex", "Session", 80), reading("codex", "Weekly", 95), reading("cursor", "Monthly", 90)],
      choices,
    );
    expect(entries.map((e) => [e.choice.name, e.reading.label, e.left])).toEqual([
      ["Codex", "Weekly", 5],
      ["Cursor", "Monthly", 10],
    ]);
  });

  test("exactly a quarter left is low, a little more is not; unknown connections are left out", () => {
    expect(lowAllowances([reading("codex", "Session", 75)], choices)).toHaveLength(1);
    expect(lowAllowances([reading("codex", "Session", 74.9)], choices)).toHaveLength(0);
    expect(lowAllowances([reading("claude", "Session", 99)], choices)).toHaveLength(0);
  });
});

describe("next display change and wake deadline", () => {
  const settings = settingsWith({ refreshMinutes: 5 });

  test("a cached reading with a window without reset moves the next change to its expiry", () => {
    const cached = card("codex", [metric("Session", 50, null)], { cached: true, fetchedAt: T0 });
    expect(nextDisplayChange(settings, [cached], [], T0 + 20 * minute)).toBeNull();
    expect(nextDisplayChange(settings, [cached], [], T0 + minute)).toBe(T0 + 300_001);
  });

  test("a live reading changes at its reset, when it goes stale and when it turns out of date", () => {
    const live = card("codex", [metric("Session", 50, T0 + 7 * minute)], { fetchedAt: T0 });
    const at = (now: number) => nextDisplayChange(settings, [live], [], now);
    expect(at(T0)).toBe(T0 + 7 * minute);
    expect(at(T0 + 7 * minute)).toBe(T0 + 10 * minute + 1);
    expect(at(T0 + 10 * minute + 1)).toBeNull();
  });

  test("Claude's extra usage disappears five minutes after its reading", () => {
    const claude = card("claude", [metric("Session", 5, T0 + hour)], {
      fetchedAt: T0,
      claudeExtraUsage: { spent: 1, monthlyLimit: 10, currency: "USD", decimalPlaces: 2 },
    });
    expect(nextDisplayChange(settings, [claude], [], T0 + 1)).toBe(T0 + 300_001);
  });

  test("demo mode changes nothing", () => {
    const live = card("codex", [metric("Session", 50, T0 + minute)], { fetchedAt: T0 });
    expect(nextDisplayChange({ ...settings, demo: true }, [live], [], T0)).toBeNull();
  });

  test("the deadline is the earliest input raised to a whole millisecond, or null", () => {
    expect(wakeDeadline(T0 + 90.2, null, T0 + 5_000)).toBe(T0 + 91);
    expect(wakeDeadline(null, undefined, Infinity)).toBeNull();
  });
});

test("height requests run one at a time and skip heights that were superseded", async () => {
  const sent: number[] = [];
  let release: () => void = () => undefined;
  const requests = new HeightRequests(
    (height) => {
      sent.push(height);
      return height === 400 ? new Promise<void>((resolve) => (release = resolve)) : Promise.resolve();
    },
    () => undefined,
  );
  requests.request(400);
  await flush();
  requests.request(500);
  requests.request(600);
  requests.request(600);
  await flush();
  expect(sent).toEqual([400]);
  release();
  await flush();
  expect(sent).toEqual([400, 600]);
});

test("notices are shown in chunks of 200,000 characters that end at a line break when there is one", () => {
  expect(noticesChunks("x".repeat(450_000)).map((chunk) => chunk.length)).toEqual([200_000, 200_000, 50_000]);
  const text = `${"a".repeat(150_000)}\n${"b".repeat(100_000)}`;
  expect(noticesChunks(text).map((chunk) => chunk.length)).toEqual([150_001, 100_000]);
});
