import type { HistoryDay, UsageHistory } from "../bridge/types";

// The first recorded day: coverageStart when the history carries that field
// (even null), else the first day's date.
export function historyStart(history: Pick<UsageHistory, "coverageStart" | "days">): string | null {
  if ("coverageStart" in history && history.coverageStart !== undefined) return history.coverageStart;
  return history.days[0]?.date ?? null;
}

// undefined: no such day; null: a day before the recorded start ("not recorded").
export function recordedDay(history: UsageHistory, day: HistoryDay | undefined): HistoryDay | null | undefined {
  if (!day) return undefined;
  const start = historyStart(history);
  return start !== null && day.date >= start ? day : null;
}
