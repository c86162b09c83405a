import type { HistoryDay, Metric, Snapshot, UsageHistory } from "../../src/bridge/types";
import type { CoreCard } from "../../src/readings/types";
import type { CoreResult } from "../../src/scheduler/core";
import { sanitizeSettings, type Settings } from "../../src/settings/settings";

export const minute = 60_000;
export const hour = 60 * minute;
export const T0 = Date.UTC(2026, 2, 10, 9, 0, 0);

export function settingsWith(stored: Record<string, unknown> = {}): Settings {
  return sanitizeSettings({ legalVersion: "1.1-providers-7", ...stored });
}

export function metric(label: string, usedPercent: number, resetAt: number | null, periodMinutes?: number): Metric {
  return { label, usedPercent, resetAt, ...(periodMinutes !== undefined ? { periodMinutes } : {}) };
}

export function snapshot(id: "claude" | "codex" | "cursor", metrics: Metric[], fetchedAt = T0): Snapshot {
  return { id, name: id, plan: "pro", color: "", initials: "", spendToday: null, metrics, fetchedAt };
}

export function card(id: "claude" | "codex" | "cursor", metrics: Metric[], extra: Partial<CoreCard> = {}): CoreCard {
  const names = { claude: "Claude", codex: "Codex", cursor: "Cursor" };
  return {
    ...snapshot(id, metrics),
    name: names[id],
    cached: false,
    historyOnly: false,
    tokenOnly: false,
    connectionKey: id,
    quotaState: "live",
    quotaLoading: false,
    historyLoading: false,
    ...extra,
  };
}

// The reader result that shows a card.
export function resultFor(record: CoreCard, extra: Partial<CoreResult> = {}): CoreResult {
  return {
    id: record.id as CoreResult["id"],
    key: record.connectionKey,
    provider: record,
    historyLoading: false,
    quotaLoading: false,
    loading: false,
    hasQuotaReader: true,
    ...extra,
  };
}

// A clock whose timers run only when the test moves time forward.
export class ManualClock {
  time: number;
  private timers: Array<{ at: number; callback: () => void; id: number }> = [];
  private nextId = 1;

  constructor(time = T0) {
    this.time = time;
  }

  now = () => this.time;

  setTimeout = (callback: () => void, ms: number) => {
    const id = this.nextId++;
    this.timers.push({ at: this.time + ms, callback, id });
    return id;
  };

  clearTimeout = (id: unknown) => {
    this.timers = this.timers.filter((timer) => timer.id !== id);
  };

  // Moves time forward, running due timers in order.
  async advance(ms: number): Promise<void> {
    const end = this.time + ms;
    for (;;) {
      await flush();
      const due = this.timers.filter((timer) => timer.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      this.timers = this.timers.filter((timer) => timer !== due);
      this.time = Math.max(this.time, due.at);
      due.callback();
    }
    this.time = end;
    await flush();
  }
}

export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}

// Consecutive day texts ending on `last`.
export function dates(count: number, last = "2025-03-20"): string[] {
  const end = new Date(`${last}T12:00:00Z`).getTime();
  return Array.from({ length: count }, (_, i) => new Date(end - (count - 1 - i) * 86_400_000).toISOString().slice(0, 10));
}

export function day(date: string, totalTokens = 0, estimatedCostUsd: number | null = 0, extra: Partial<HistoryDay> = {}): HistoryDay {
  return {
    date,
    inputTokens: totalTokens,
    cachedInputTokens: 0,
    cacheWriteTokens: 0,
    outputTokens: 0,
    totalTokens,
    unpricedTokens: 0,
    estimatedCostUsd,
    unpricedModels: {},
    ...extra,
  };
}

export function history(days: HistoryDay[], extra: Partial<UsageHistory> = {}): UsageHistory {
  return {
    periodDays: 30,
    available: true,
    partial: false,
    recordCount: days.length,
    scannedAt: 0,
    today: days.at(-1)?.date ?? "2025-03-20",
    days,
    models: [],
    ...extra,
  };
}

