import { createHash } from "node:crypto";
import { describe, expect, test } from "vitest";
import { coreConnections } from "../../src/connections/connections";
import { type CycleInputs, type EngineError, engineActive, NotificationEngine, type UsageNotice } from "../../src/notifications/engine";
import { dayMs, meterKey, nextReminderAt } from "../../src/notifications/events";
import { historyKey, paceKey } from "../../src/notifications/stores";
import { freshReadings, type FreshReading } from "../../src/readings/fresh";
import { defaultNotificationSettings, type NotificationSettings, type UsageAlert } from "../../src/settings/settings";
import { wakeDeadline } from "../../src/wake/schedule";
import { card, hour, metric, minute, settingsWith, T0 } from "./fixtures";

class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new DOMException("quota", "QuotaExceededError");
    this.items.set(key, value);
  }
}

const reset = T0 + 3 * hour;
const sha = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");

function reading(label: string, usedPercent: number, resetAt: number | null = reset, extra: Partial<FreshReading> = {}): FreshReading {
  return { label, usedPercent, resetAt, providerId: "codex", connection: "codex", fetchedAt: T0, ...extra };
}

// An engine on a manual clock and an in-memory storage, with the notices it asked for.
function harness(preferences: Partial<NotificationSettings> = {}, rules: UsageAlert[] = []) {
  const clock = { now: T0 };
  const storage = new MemoryStorage();
  const sent: UsageNotice[][] = [];
  const errors: EngineError[] = [];
  const state = {
    readings: [] as FreshReading[],
    preferences: { ...defaultNotificationSettings, enabled: true, ...preferences },
    rules,
    active: true,
    current: true,
    reject: undefined as unknown,
  };
  const deps = {
    now: () => clock.now,
    storage,
    translate: (label: string) => (label === "Weekly" ? "Hebdo" : label),
    onError: (error: EngineError) => errors.push(error),
    send: async (notices: UsageNotice[]) => {
      // The receipts are on record before the request leaves.
      const stored = JSON.parse(storage.getItem(historyKey)!) as { receipts: Array<{ id: string }> };
      for (const notice of notices) expect(stored.receipts.map((r) => r.id)).toContain(notice.id);
      if (state.reject !== undefined) throw state.reject;
      sent.push(notices);
    },
  };
  const inputs = (): CycleInputs => ({
    readings: () => state.readings,
    preferences: state.preferences,
    rules: state.rules,
    active: () => state.active,
    current: () => state.current,
  });
  let engine = new NotificationEngine(deps);
  return {
    clock,
    storage,
    sent,
    errors,
    state,
    get engine() {
      return engine;
    },
    restart: () => (engine = new NotificationEngine(deps)),
    // One cycle at the clock's time, with these readings.
    cycle: async (readings: FreshReading[] = state.readings) => {
      state.readings = readings;
      const before = sent.length;
      await engine.run(inputs);
      return sent.slice(before).map((notices) => notices.map((n) => `${n.kind}:${n.metricLabel}`));
    },
    after: (ms: number) => {
      clock.now += ms;
    },
  };
}

const rule = (threshold: number, extra: Partial<UsageAlert> = {}): UsageAlert => ({ key: `r${threshold}`, providerId: "codex", threshold, enabled: true, ...extra });

describe("low allowance and thresholds", () => {
  test.each([
    [91, ["low:Session"]],
    [90, []],
    [100, []],
  ])("a window at %d %% used", async (used, expected) => {
    const engine = harness();
    expect((await engine.cycle([reading("Session", used)])).flat()).toEqual(expected);
  });

  test("a 90 % crossing raises exactly one low notice with its id, label and kind", async () => {
    const engine = harness();
    await engine.cycle([reading("Weekly", 95)]);
    const key = `low::${meterKey(reading("Weekly", 95))}`;
    expect(engine.sent).toEqual([[{ id: sha(key), providerId: "codex", metricLabel: "Hebdo", kind: "low" }]]);
    engine.after(10 * minute);
    expect(await engine.cycle()).toEqual([]);
    engine.restart();
    expect(await engine.cycle()).toEqual([]);
  });

  test("a 50 % rule and a low window of one reading go out in one call; a fourth meter waits for the next minute", async () => {
    const engine = harness({}, [rule(50)]);
    const first = [reading("Session", 50), reading("Weekly", 95)];
    expect(await engine.cycle(first)).toEqual([["low:Hebdo", "threshold:Session"]]);

    const more = [...first, reading("Monthly", 92), reading("Opus", 93), reading("Sonnet", 55)];
    engine.after(minute);
    expect(await engine.cycle(more)).toEqual([["low:Monthly", "low:Opus", "threshold:Sonnet"]]);
  });

  test("at most three notices, the low ones first; the rest wait for the next minute", async () => {
    const engine = harness({}, [rule(50)]);
    const readings = [reading("Session", 60), reading("Weekly", 95), reading("Monthly", 92), reading("Daily", 70)];
    expect(await engine.cycle(readings)).toEqual([["low:Hebdo", "low:Monthly", "threshold:Session"]]);
    engine.after(59_999);
    expect(await engine.cycle()).toEqual([]);
    engine.after(1);
    expect(await engine.cycle()).toEqual([["threshold:Daily"]]);
  });

  test("a window both low and over a rule sends the low notice and records both", async () => {
    const engine = harness({}, [rule(50)]);
    expect(await engine.cycle([reading("Session", 95)])).toEqual([["low:Session"]]);
    engine.after(5 * minute);
    expect(await engine.cycle()).toEqual([]);
  });

  test("an exhausted window still crosses its threshold, and nothing else", async () => {
    const engine = harness({ pace: true, resetMinutes: 1440 }, [rule(80)]);
    expect(await engine.cycle([reading("Session", 100, reset, { periodMinutes: 300 })])).toEqual([["threshold:Session"]]);
  });

  test("rules of other connections, disabled rules and switched-off kinds raise nothing", async () => {
    const engine = harness({ low: false }, [rule(50, { connection: "work" }), rule(40, { enabled: false }), rule(30, { providerId: "cursor" })]);
    expect(await engine.cycle([reading("Session", 95)])).toEqual([]);
    const off = harness({ thresholds: false }, [rule(50)]);
    expect(await off.cycle([reading("Session", 60)])).toEqual([]);
  });

  test.each([
    [0, true],
    [1, false],
    [367 * dayMs, false],
    [367 * dayMs + 1, true],
  ])("a receipt running until %d ms from now holds back its notice: %s", async (offset, sent) => {
    const engine = harness();
    const id = sha(`low::${meterKey(reading("Session", 95))}`);
    engine.storage.setItem(historyKey, JSON.stringify({ receipts: [{ id, until: T0 + offset }], lastQueued: 0 }));
    expect(await engine.cycle([reading("Session", 95)])).toEqual(sent ? [["low:Session"]] : []);
  });

  test("a window without a reset time is remembered for a day; a full record keeps its last 1,000 receipts", async () => {
    const engine = harness();
    const old = Array.from({ length: 1_000 }, (_, index) => ({ id: sha(String(index)), until: T0 + hour }));
    engine.storage.setItem(historyKey, JSON.stringify({ receipts: old, lastQueued: 0 }));
    expect(await engine.cycle([reading("Session", 95, null)])).toEqual([["low:Session"]]);
    const stored = JSON.parse(engine.storage.getItem(historyKey)!) as { receipts: Array<{ id: string; until: number }> };
    expect(stored.receipts).toHaveLength(1_000);
    expect(stored.receipts[0]).toEqual(old[1]);
    expect(stored.receipts.at(-1)).toEqual({ id: sha(`low::${meterKey(reading("Session", 95, null))}`), until: T0 + dayMs });
    expect(engine.errors).toEqual([]);
  });

  test.each([
    [89_999, 1],
    [90_000, 2],
  ])("a reset at %d ms falls in minute %d of the meter key", (resetAt, resetMinute) => {
    expect(JSON.parse(meterKey(reading("Session", 50, resetAt)))).toEqual(["codex", "codex", "Session", resetMinute]);
  });

  test("after the window resets the same meter can notify again", async () => {
    const engine = harness();
    await engine.cycle([reading("Session", 95)]);
    engine.after(3 * hour + minute);
    expect(await engine.cycle([reading("Session", 95, reset + 5 * hour)])).toEqual([["low:Session"]]);
  });
});

describe("the 60 s limit", () => {
  test("holds even for new events, unless the clock went back", async () => {
    const engine = harness();
    await engine.cycle([reading("Session", 95)]);
    engine.after(30_000);
    expect(await engine.cycle([reading("Session", 95), reading("Weekly", 96)])).toEqual([]);
    engine.after(-5 * minute);
    expect(await engine.cycle()).toEqual([["low:Hebdo"]]);
  });
});

describe("the 60 s limit at its edges", () => {
  test.each([
    [0, false],
    [59_999, false],
    [60_000, true],
    [-1, true],
  ])("a new event %d ms after the last request goes out: %s", async (gap, sent) => {
    const engine = harness();
    await engine.cycle([reading("Session", 95)]);
    engine.after(gap);
    expect(await engine.cycle([reading("Weekly", 96)])).toEqual(sent ? [["low:Hebdo"]] : []);
  });
});

describe("when nothing is sent", () => {
  test("a cached, history-only or demo reading never becomes a fresh one", () => {
    const settings = settingsWith({ enabled: ["codex"], liveProviders: ["codex"] });
    const connections = coreConnections(settings);
    const records = [card("codex", [metric("Session", 95, reset)], { fetchedAt: T0 })];
    expect(freshReadings(settings, connections, records, [], T0)).toHaveLength(1);
    for (const extra of [{ cached: true }, { historyOnly: true }, { fetchedAt: T0 + 1 }]) {
      expect(freshReadings(settings, connections, [{ ...records[0], ...extra }], [], T0)).toEqual([]);
    }
  });

  test.each([
    ["a 64-character label", metric("x".repeat(64), 50, reset), 1],
    ["a 65-character label", metric("x".repeat(65), 50, reset), 0],
    ["a blank label", metric("  ", 50, reset), 0],
    ["a label with a control character", metric("Ses\u0007sion", 50, reset), 0],
    ["a negative use", metric("Session", -1, reset), 0],
    ["a reset now", metric("Session", 50, T0), 0],
  ])("a window with %s", (_name, window, count) => {
    const settings = settingsWith({ enabled: ["codex"], liveProviders: ["codex"] });
    const records = [card("codex", [window], { fetchedAt: T0 })];
    expect(freshReadings(settings, coreConnections(settings), records, [], T0)).toHaveLength(count);
  });

  test("at most the first 512 windows are read", () => {
    const settings = settingsWith({ enabled: ["codex"], liveProviders: ["codex"] });
    const windows = Array.from({ length: 513 }, (_, index) => metric(`W${index}`, 50, reset));
    const read = freshReadings(settings, coreConnections(settings), [card("codex", windows, { fetchedAt: T0 })], [], T0);
    expect(read.map((r) => r.label)).toEqual(windows.slice(0, 512).map((w) => w.label));
  });

  test.each([
    ["demo mode", { demo: true }],
    ["no consent", { consent: false }],
    ["a denied permission", { permission: "denied" }],
    ["an unread permission", { permission: undefined }],
    ["the language not yet applied", { languageReady: false }],
    ["outside the desktop app", { desktop: false }],
    ["an error shown", { error: true }],
    ["notifications off", { preferences: defaultNotificationSettings }],
  ])("the engine is inactive with %s", (_name, change) => {
    const flags = {
      desktop: true,
      languageReady: true,
      preferences: { ...defaultNotificationSettings, enabled: true },
      consent: true,
      demo: false,
      permission: "authorized",
      error: false,
    };
    expect(engineActive(flags)).toBe(true);
    expect(engineActive({ ...flags, permission: "provisional" })).toBe(true);
    expect(engineActive({ ...flags, ...change })).toBe(false);
  });

  test.each(["active", "current"] as const)("a cycle no longer %s requests and records nothing", async (flag) => {
    const engine = harness();
    engine.state[flag] = false;
    expect(await engine.cycle([reading("Session", 95)])).toEqual([]);
    expect(engine.storage.getItem(historyKey)).toBeNull();
  });
});

describe("pace", () => {
  // A five-hour window half gone at T0: the projection is twice the use.
  const period = 300;
  const windowReset = T0 + 150 * minute;
  const paced = (used: number) => reading("Session", used, windowReset, { periodMinutes: period });

  test("the first sight at risk only sets the baseline; close, then risk, once each per episode", async () => {
    const engine = harness({ pace: true, low: false });
    const step = async (used: number) => {
      engine.after(minute);
      return (await engine.cycle([paced(used)])).flat();
    };
    expect(await step(60)).toEqual([]); // 120 %: baseline only
    expect(await step(60)).toEqual([]);
    expect(await step(40)).toEqual([]); // back on track: a new episode
    expect(await step(48)).toEqual(["pace_close:Session"]); // 94 %
    expect(await step(48)).toEqual([]);
    expect(await step(56)).toEqual(["pace_risk:Session"]); // 108 %
    expect(await step(57)).toEqual([]);
    expect(await step(30)).toEqual([]); // a new episode
    expect(await step(56)).toEqual(["pace_risk:Session"]);
    expect(engine.errors).toEqual([]);
  });

  test("an episode that goes risk, close and risk again owes its risk notice once and keeps working", async () => {
    const engine = harness({ pace: true, low: false });
    const step = async (used: number) => {
      engine.after(minute);
      return (await engine.cycle([paced(used)])).flat();
    };
    expect(await step(30)).toEqual([]); // the baseline, on track
    expect(await step(56)).toEqual(["pace_risk:Session"]); // 112 %
    for (let swing = 0; swing < 3; swing += 1) {
      expect(await step(48)).toEqual([]); // 96 %: closer, still the same episode
      expect(await step(56)).toEqual([]);
    }
    // What was stored of the episode reads back after a restart.
    engine.restart();
    expect(await step(56)).toEqual([]);
    expect(engine.errors).toEqual([]);
  });

  test("a risk notice held back by the minute's gap is not owed once the window is only close", async () => {
    const engine = harness({ pace: true });
    const low = reading("Weekly", 95);
    expect(await engine.cycle([paced(30), low])).toEqual([["low:Hebdo"]]);
    engine.after(minute / 2);
    expect(await engine.cycle([paced(56), low])).toEqual([]); // 112 %, inside the gap
    engine.after(minute / 2);
    expect(await engine.cycle([paced(48), low])).toEqual([]); // 96 %
    engine.after(minute);
    expect(await engine.cycle([paced(56), low])).toEqual([["pace_risk:Session"]]);
  });

  test.each([
    [44.9, []],
    [45, ["pace_close:Session"]], // 90 %
    [50, ["pace_close:Session"]], // 100 %
    [50.5, ["pace_risk:Session"]], // 101 %
  ])("a window on track that reaches %d %% used at half time", async (used, expected) => {
    const engine = harness({ pace: true, low: false });
    await engine.cycle([paced(30)]);
    expect((await engine.cycle([paced(used)])).flat()).toEqual(expected);
  });

  test("every kind in its priority: low, pace risk, threshold, then reset and pace close a minute later", async () => {
    const engine = harness({ pace: true, resetMinutes: 60 }, [rule(80)]);
    const windows = (close: number, risk: number) => [
      reading("Close", close, windowReset, { periodMinutes: period }),
      reading("Reset", 20, T0 + 30 * minute),
      reading("Rule", 85),
      reading("Risk", risk, windowReset, { periodMinutes: period }),
      reading("Low", 95),
    ];
    const onTrack = windows(30, 30);
    await engine.cycle([onTrack[0], onTrack[3]]); // the pace baselines
    engine.after(minute);
    expect(await engine.cycle(windows(48, 56))).toEqual([["low:Low", "pace_risk:Risk", "threshold:Rule"]]);
    engine.after(minute);
    expect(await engine.cycle()).toEqual([["reset:Reset", "pace_close:Close"]]);
  });

  test("a projection starts at 5 % of the window gone", async () => {
    const engine = harness({ pace: true, low: false });
    const early = (used: number) => reading("Session", used, T0 + 285 * minute, { periodMinutes: period });
    await engine.cycle([early(1)]);
    expect(await engine.cycle([early(4.5)])).toEqual([["pace_close:Session"]]); // 90 % at 5 %
  });

  test.each([
    [T0, [["pace_close:Session"]]],
    [T0 + 1, []],
  ])("a stored on-track state whose episode began at %d is taken up", async (episode, expected) => {
    const engine = harness({ pace: true, low: false });
    const entry = { id: sha(meterKey(paced(45))), level: 0, episode, pending: [], until: windowReset + minute };
    engine.storage.setItem(paceKey, JSON.stringify([entry]));
    expect(await engine.cycle([paced(47)])).toEqual(expected);
  });

  test("the pace state survives a restart through its stored record", async () => {
    const engine = harness({ pace: true, low: false });
    await engine.cycle([paced(30)]);
    engine.restart();
    engine.after(minute);
    expect(await engine.cycle([paced(55)])).toEqual([["pace_risk:Session"]]);
    const stored = JSON.parse(engine.storage.getItem(paceKey)!);
    expect(stored).toEqual([{ id: sha(meterKey(paced(55))), level: 2, episode: T0, pending: [2], until: windowReset + minute }]);
  });

  test("without a projection the state is left as it was", async () => {
    const engine = harness({ pace: true, low: false });
    await engine.cycle([paced(30)]);
    engine.after(minute);
    expect(await engine.cycle([reading("Session", 50, windowReset, { periodMinutes: 0 })])).toEqual([]);
    engine.after(minute);
    expect(await engine.cycle([paced(55)])).toEqual([["pace_risk:Session"]]);
  });
});

describe("reset reminder", () => {
  test("with 1 h the wake deadline is the reminder time, and the notice goes out then, once", async () => {
    const engine = harness({ resetMinutes: 60, low: false });
    const readings = [reading("Session", 40), reading("Weekly", 100, T0 + 2 * hour)];
    expect(nextReminderAt(readings, engine.state.preferences, T0)).toBe(reset - hour);
    expect(wakeDeadline(T0 + 5 * hour, null, nextReminderAt(readings, engine.state.preferences, T0))).toBe(reset - hour);
    expect(await engine.cycle(readings)).toEqual([]);
    engine.after(reset - hour - 1 - T0);
    expect(await engine.cycle()).toEqual([]);
    engine.after(1);
    expect(nextReminderAt(readings, engine.state.preferences, engine.clock.now)).toBe(Infinity);
    expect(await engine.cycle()).toEqual([["reset:Session"]]);
    engine.after(10 * minute);
    expect(await engine.cycle()).toEqual([]);
  });
});

describe("failures", () => {
  test.each([
    ["not JSON", historyKey, "{"],
    ["a receipt without a digest", historyKey, JSON.stringify({ receipts: [{ id: "abc", until: T0 + hour }], lastQueued: 0 })],
    ["no lastQueued", historyKey, JSON.stringify({ receipts: [] })],
    ["a pace level of 3", paceKey, JSON.stringify([{ id: "a".repeat(64), level: 3, episode: T0, pending: [], until: T0 + hour }])],
    ["three pending levels", paceKey, JSON.stringify([{ id: "a".repeat(64), level: 2, episode: T0, pending: [1, 2, 1], until: T0 + hour }])],
  ])("a stored record with %s pauses the engine as a storage failure", async (_name, key, text) => {
    const engine = harness({ pace: true });
    engine.storage.setItem(key, text);
    expect(await engine.cycle([reading("Session", 95)])).toEqual([]);
    expect(engine.errors).toEqual([{ key: "storageFailed" }]);
  });

  test("a refused request pauses with its reason and keeps the receipts until the history is cleared", async () => {
    const engine = harness();
    engine.state.reject = "Notifications are unavailable.";
    await engine.cycle([reading("Session", 95)]);
    expect(engine.errors).toEqual([{ paused: "Notifications are unavailable." }]);
    engine.state.reject = undefined;
    engine.after(5 * minute);
    expect(await engine.cycle()).toEqual([]);
    expect(engine.engine.clearHistory()).toBe(true);
    expect(await engine.cycle()).toEqual([["low:Session"]]);
  });

  test("clearing the history is refused while a cycle runs", async () => {
    const engine = harness();
    const running = engine.cycle([reading("Session", 95)]);
    expect(engine.engine.busy).toBe(true);
    expect(engine.engine.clearHistory()).toBe(false);
    await running;
    expect(engine.engine.clearHistory()).toBe(true);
    expect(engine.storage.getItem(historyKey)).toBeNull();
  });

  test("a write that storage refuses sends nothing", async () => {
    const engine = harness();
    engine.storage.failWrites = true;
    expect(await engine.cycle([reading("Session", 95)])).toEqual([]);
    expect(engine.errors).toEqual([{ key: "storageFailed" }]);
  });
});
