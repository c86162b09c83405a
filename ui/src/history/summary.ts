import type { HistoryDay, UsageHistory } from "../bridge/types";
import { formatDay, formatNumber } from "../i18n/format";
import { messages, translateNative } from "../i18n/language";
import { currentLocale } from "../i18n/locale";
import { historyStart } from "./days";

// The name of a model as the page shows it: the core's label for records without a model is
// translated, real model names stay as they are.
const unknownModel = "Unknown model";
export const modelName = (name: string) => (name === unknownModel ? (translateNative(name) ?? name) : name);

export interface HistorySummary {
  start: string | null;
  isRecorded: (date: string) => boolean;
  recorded: HistoryDay[];
  shorter: boolean;
  total: number;
  unpriced: number;
  unpricedModels: Array<[string, number]>;
  priced: boolean;
  cost: number | null;
  label: string;
}

// A day whose tokens are all unpriced has no value, even when the scan wrote 0
// for it: 0 would read as "free" rather than "unknown".
export function dayCost(day: HistoryDay): number | null {
  if (day.totalTokens > 0 && day.totalTokens === (day.unpricedTokens ?? 0)) return null;
  return typeof day.estimatedCostUsd === "number" ? day.estimatedCostUsd : null;
}

export function isPricedDay(day: HistoryDay): boolean {
  return day.totalTokens > 0 && typeof dayCost(day) === "number";
}

export function summarizeHistory(history: UsageHistory, days: HistoryDay[] = history.days): HistorySummary {
  const start = historyStart(history);
  const isRecorded = (date: string) => start !== null && date >= start;
  const recorded = days.filter((day) => isRecorded(day.date));
  const shorter = start !== null && days.length > 0 && start > days[0].date;
  const total = recorded.reduce((sum, day) => sum + day.totalTokens, 0);
  const unpriced = recorded.reduce((sum, day) => sum + (day.unpricedTokens ?? 0), 0);

  const perModel = new Map<string, number>();
  for (const day of recorded) {
    for (const [name, tokens] of Object.entries(day.unpricedModels ?? {})) {
      perModel.set(name, (perModel.get(name) ?? 0) + tokens);
    }
  }
  const collator = new Intl.Collator(currentLocale());
  const unpricedModels = [...perModel].sort((a, b) => b[1] - a[1] || collator.compare(a[0], b[0]));

  const priced = recorded.some(isPricedDay);
  // Every recorded day must be priceable (or wholly unpriced, which the unpriced
  // line reports); an idle range shows 0 only when the history proves pricing
  // works for this connection at all.
  const priceable = recorded.every(
    (day) => typeof day.estimatedCostUsd === "number" || day.totalTokens === (day.unpricedTokens ?? 0),
  );
  const allZero =
    recorded.length > 0 && total === 0 && recorded.every((day) => day.estimatedCostUsd === 0) && history.days.some(isPricedDay);
  const cost = priceable && (priced || allZero) ? recorded.reduce((sum, day) => sum + (dayCost(day) ?? 0), 0) : null;

  const text = messages().provider.history;
  const label = start !== null && shorter ? text.since(formatDay(start)) : text.lastDays(days.length);
  return { start, isRecorded, recorded, shorter, total, unpriced, unpricedModels, priced, cost, label };
}

export interface HistoryBucket {
  label: string;
  size: number;
  recorded: number;
  total: number;
}

// Daily bars up to 90 days; a year is drawn in weeks so the bars stay readable.
export function historyBuckets(history: UsageHistory, summary: HistorySummary): HistoryBucket[] {
  const days = history.days;
  const size = days.length > 90 ? 7 : 1;
  const buckets: HistoryBucket[] = [];
  for (let index = 0; index < days.length; index += size) {
    const group = days.slice(index, index + size);
    const recorded = group.filter((day) => summary.isRecorded(day.date));
    const first = formatDay(group[0].date);
    const last = formatDay(group[group.length - 1].date);
    buckets.push({
      label: group.length > 1 ? messages().provider.history.range(first, last) : first,
      size: group.length,
      recorded: recorded.length,
      total: recorded.reduce((sum, day) => sum + day.totalTokens, 0),
    });
  }
  return buckets;
}

// A model's share of the recorded total, "<0.1" for a sliver, without the sign.
export function modelShare(tokens: number, total: number): string {
  if (total <= 0) return formatNumber(0);
  const share = (tokens / total) * 100;
  if (share > 0 && share < 0.1) return `<${formatNumber(0.1)}`;
  return formatNumber(share, { maximumFractionDigits: 1 });
}
