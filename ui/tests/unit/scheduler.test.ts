import { describe, expect, test } from "vitest";
import { coreConnections } from "../../src/connections/connections";
import type { UsageHistory } from "../../src/bridge/types";
import { buildCoreReaders, coreResults, type QuotaValue, quotaInterval } from "../../src/scheduler/core";
import { discoveryCandidates, discoveryChange } from "../../src/scheduler/discovery";
import { type ReadOutcome, type Reader, ReaderEngine, type ReaderState } from "../../src/scheduler/engine";
import { refreshIntervalMs } from "../../src/settings/settings";
import { ManualClock, flush, metric, minute, settingsWith, snapshot, T0 } from "./fixtures";

// A reader whose reads finish only when the test says so.
function scriptedReader(key: string, interval: number, connection = "c") {
  const started: Array<{ at: number; force: boolean; finish: (outcome: ReadOutcome<string>) => void }> = [];
  const readerClock = { now: () => 0 };
  const reader: Reader<string> = {
    key,
    connection,
    interval: () => interval,
    read: (force) =>
      new Promise((resolve) => {
        started.push({ at: readerClock.now(), force, finish: resolve });
      }),
  };
  return { reader, started, readerClock };
}

function engineWith(interval: number) {
  const clock = new ManualClock();
  const engine = new ReaderEngine<string>(() => undefined, clock);
  const scripted = scriptedReader("k", interval);
  scripted.readerClock.now = clock.now;
  engine.setReaders([scripted.reader]);
  return { clock, engine, ...scripted };
}

describe("ReaderEngine", () => {
  test("reads at once, then one interval after the read started", async () => {
    const { clock, engine, started } = engineWith(5 * minute);
    expect(started.map((s) => s.at)).toEqual([T0]);
    await clock.advance(2_000);
    started[0].finish({ value: "a", succeededAt: T0 });
    await flush();
    expect(engine.nextRefreshAt()).toBe(T0 + 5 * minute);
    await clock.advance(5 * minute - 2_001);
    expect(started).toHaveLength(1);
    await clock.advance(1);
    expect(started.map((s) => s.at)).toEqual([T0, T0 + 5 * minute]);
  });

  test("a read that outlasts its interval is due one second after it finished", async () => {
    const { clock, engine, started } = engineWith(5 * minute);
    await clock.advance(6 * minute);
    expect(started).toHaveLength(1);
    started[0].finish({ value: "slow" });
    await flush();
    expect(engine.nextRefreshAt()).toBe(T0 + 6 * minute + 1_000);
  });

  test("nothing is read before a retry time, not even when forced", async () => {
    const { clock, engine, started } = engineWith(5 * minute);
    started[0].finish({ error: "Slow down.", retryAt: T0 + 10 * minute });
    await flush();
    expect(engine.nextRefreshAt()).toBe(T0 + 10 * minute + 1_000);
    engine.refresh();
    engine.recheck();
    await clock.advance(10 * minute);
    expect(started).toHaveLength(1);
    await clock.advance(1_000);
    expect(started.map((s) => s.at)).toEqual([T0, T0 + 10 * minute + 1_000]);
  });

  test("one read at a time per reader; a forced refresh reads at once", async () => {
    const { clock, engine, started } = engineWith(5 * minute);
    engine.refresh();
    expect(started).toHaveLength(1);
    started[0].finish({ value: "a" });
    await clock.advance(1_000);
    engine.refresh();
    expect(started.map((s) => s.force)).toEqual([false, true]);
  });

  test("a failure replaces the last value whole and keeps the last success time", async () => {
    const { clock, engine, started, reader } = engineWith(5 * minute);
    started[0].finish({ value: "a", succeededAt: T0 });
    await clock.advance(5 * minute);
    started[1].finish({ error: "Broken." });
    await flush();
    const state = engine.get(reader)!;
    expect(state.value).toBeUndefined();
    expect(state.error).toBe("Broken.");
    expect(state.lastSuccessAt).toBe(T0);
    expect(state.loading).toBe(false);
  });

  test("a forgotten reader drops the late outcome and reads again", async () => {
    const { engine, started, reader } = engineWith(5 * minute);
    engine.invalidate("c");
    expect(started).toHaveLength(2);
    started[0].finish({ value: "stale" });
    await flush();
    expect(engine.get(reader)?.value).toBeUndefined();
    started[1].finish({ value: "fresh" });
    await flush();
    expect(engine.get(reader)?.value).toBe("fresh");
  });

  test("a reader that throws still settles with the generic failure", async () => {
    const clock = new ManualClock();
    const engine = new ReaderEngine<string>(() => undefined, clock);
    const reader: Reader<string> = { key: "x", connection: "x", interval: () => minute, read: () => Promise.reject(new Error("boom")) };
    engine.setReaders([reader]);
    await flush();
    expect(engine.get(reader)?.error).toBe("Usage could not be read. Try refreshing.");
  });
});

describe("intervals", () => {
  test.each([
    [1, 5],
    [5, 5],
    [15, 15],
    [60, 60],
  ])("refreshMinutes %d reads every %d minutes", (refreshMinutes, minutes) => {
    expect(refreshIntervalMs(settingsWith({ refreshMinutes }))).toBe(minutes * minute);
  });

  const regular = 5 * minute;
  test.each([
    ["Claude with Session at 80 %", "claude", { provider: snapshot("claude", [metric("Session", 80, null)]) }, 30_000],
    ["Claude with Session at 100 %", "claude", { provider: snapshot("claude", [metric("Session", 100, null)]) }, 60_000],
    ["Claude with Session at 74 %", "claude", { provider: snapshot("claude", [metric("Session", 74, null)]) }, 60_000],
    [
      "Claude while rate limited",
      "claude",
      { failure: { code: "rate_limited" as const, message: "Wait." }, provider: snapshot("claude", [metric("Session", 80, null)]) },
      regular,
    ],
    ["Codex at 80 %", "codex", { provider: snapshot("codex", [metric("Session", 80, null)]) }, regular],
  ] as const)("%s", (_name, id, value, interval) => {
    expect(quotaInterval(id, value, regular)).toBe(interval);
  });
});

describe("readers of the built-in connections", () => {
  const keysOf = (stored: Record<string, unknown>, bridge = true) => {
    const set = buildCoreReaders(settingsWith(stored), { bridge });
    return { quota: [...set.quota.keys()], history: [...set.history.keys()] };
  };

  test("token connections and Cursor have no history reader; Claude is history-only until live", () => {
    expect(
      keysOf({
        liveProviders: ["claude", "codex", "cursor"],
        tokenProviders: ["codex"],
        profiles: [{ key: "work", providerId: "claude", label: "Work", directory: "/home/u/.claude-work" }],
      }),
    ).toEqual({ quota: ["token-codex", "cursor"], history: ["claude", "work"] });
    expect(keysOf({ liveProviders: ["claude"], claudeLive: true })).toEqual({ quota: ["claude"], history: ["claude"] });
  });

  test.each([
    ["without consent", { legalVersion: "" }, true],
    ["in demo mode", { demo: true }, true],
    ["without the bridge", {}, false],
  ])("nothing is read %s", (_name, stored, bridge) => {
    const settings = { ...settingsWith({ liveProviders: ["codex"] }), ...stored };
    const set = buildCoreReaders(settings, { bridge });
    expect(set.connections).toEqual([]);
  });

  test("a card keeps the failed read's kind beside its code; the error joins both readers' texts", () => {
    const set = buildCoreReaders(settingsWith({ liveProviders: ["codex"] }), { bridge: true });
    const engineOf = <V>(state: ReaderState<V> | undefined) => ({ get: () => state }) as unknown as ReaderEngine<V>;
    const failed = (value: QuotaValue): ReaderState<QuotaValue> => ({ value, error: value.failure?.message, attemptedAt: T0, loading: false });
    const history = engineOf<UsageHistory>({ error: "History failed.", attemptedAt: T0, loading: false });
    const cached = { ...snapshot("codex", [metric("Session", 10, null)]), cached: true };
    const [result] = coreResults(
      set,
      engineOf(failed({ failure: { code: "sign_in_required", kind: "sign_in", message: "Renew." }, provider: cached })),
      history,
    );
    expect(result.provider).toMatchObject({ quotaState: "sign_in_required", failureKind: "sign_in" });
    expect(result.error).toBe("Renew. History failed.");
    const [kindless] = coreResults(set, engineOf(failed({ failure: { code: "unavailable", message: "Failed." }, provider: cached })), history);
    expect(kindless.provider?.failureKind).toBeUndefined();
  });

  test("a changed history window gives the history reader a new key", () => {
    const key = (historyDays: number) => [...buildCoreReaders(settingsWith({ liveProviders: ["codex"], historyDays }), { bridge: true }).history.values()][0].key;
    expect(key(30)).not.toBe(key(90));
  });

  test("connections list live providers first, then unpaused profiles of providers not on a token", () => {
    const settings = settingsWith({
      liveProviders: ["codex", "claude"],
      profiles: [
        { key: "w", providerId: "claude", label: "Work", directory: "/home/u/w" },
        { key: "p", providerId: "claude", label: "Paused", directory: "/home/u/p", paused: true },
      ],
      pendingCredentialRemovals: ["cursor"],
    });
    expect(coreConnections(settings).map((c) => [c.key, c.label])).toEqual([
      ["claude", "Default profile"],
      ["codex", undefined],
      ["w", "Work"],
    ]);
  });
});

describe("local discovery", () => {
  test("asks only about enabled providers that are not live, ignored, pending or profiled", () => {
    const settings = settingsWith({
      liveProviders: ["codex"],
      ignoredLocalProviders: ["cursor"],
      profiles: [],
    });
    expect(discoveryCandidates(settings)).toEqual(["claude"]);
  });

  test("turns found providers live and off their token; nothing found writes nothing", () => {
    const settings = settingsWith({ liveProviders: ["cursor"], tokenProviders: ["codex", "cursor"] });
    expect(discoveryChange(settings, ["claude", "codex"], ["codex"])).toEqual({
      liveProviders: ["codex", "cursor"],
      tokenProviders: ["cursor"],
    });
    expect(discoveryChange(settings, ["claude"], [])).toBeUndefined();
    expect(discoveryChange(settings, ["claude"], "claude")).toBeUndefined();
  });
});
