import type { UsageHistory } from "../bridge/types";
import { type CostRange, demoRangeCost } from "../cards/demo";
import { type HistorySummary, summarizeHistory } from "../history/summary";
import { formatCompact } from "../i18n/format";
import { messages } from "../i18n/language";
import { coreConnectionName } from "../readings/calculations";
import type { CoreCard } from "../readings/types";
import type { CoreResult } from "../scheduler/core";

export type { CostRange } from "../cards/demo";
export const costRanges: readonly CostRange[] = ["Today", "Yesterday", "30 Days"];

// The days of a history that a cost range covers.
export function historyRange(history: UsageHistory, range: CostRange): HistorySummary {
  const days = history.days;
  if (range === "Today") return summarizeHistory(history, days.filter((day) => day.date === history.today));
  if (range === "Yesterday") return summarizeHistory(history, days.length >= 2 ? [days[days.length - 2]] : []);
  return summarizeHistory(history, days.slice(-30));
}

export interface CostRow {
  id: string;
  key: string;
  name: string;
  cost: number | null;
  rateTableDate?: string;
  unpriced: number;
  unpricedModels: Array<[string, number]>;
  label: string;
  shorter: boolean;
  status: string;
  note?: string;
}

// One connection's line on the costs page. A connection without a readable
// history says why it has no value; it never counts as $0.
export function costRow(result: CoreResult, range: CostRange): CostRow {
  const text = messages().panel.costs;
  const history = result.provider?.history;
  const summary = history ? historyRange(history, range) : undefined;
  const recorded = (summary?.recorded.length ?? 0) > 0;
  const cost = history?.available && summary && summary.cost !== null ? summary.cost : null;
  const loading = result.historyLoading;
  let status: string;
  let note: string | undefined;
  if (cost !== null) status = text.priced;
  else {
    status = recorded ? text.notPriced : loading ? text.reading : text.unavailable;
    if (recorded) note = messages().provider.history.recordedTokens(summary!.total, formatCompact(summary!.total));
    else if (loading) note = text.readingNote;
    else if (result.error?.includes("history could not be read")) note = text.readFailed;
    else note = text.noHistory;
  }
  return {
    id: result.id,
    key: result.key,
    name: coreConnectionName(result.id, result.label),
    cost,
    ...(history?.rateTableDate !== undefined ? { rateTableDate: history.rateTableDate } : {}),
    unpriced: summary?.unpriced ?? 0,
    unpricedModels: summary?.unpricedModels ?? [],
    label: recorded ? summary!.label : "",
    shorter: summary?.shorter ?? false,
    status,
    ...(note !== undefined ? { note } : {}),
  };
}

// The sample rows of demo mode: no status, note or label.
export function demoCostRow(card: CoreCard, range: CostRange): CostRow {
  return {
    id: card.id,
    key: card.connectionKey,
    name: card.name,
    cost: demoRangeCost(card.id as CoreResult["id"], range),
    unpriced: 0,
    unpricedModels: [],
    label: "",
    shorter: false,
    status: "",
  };
}

export interface CostTotals {
  priced: number;
  total: number;
  allPriced: boolean;
  unpriced: number;
  showLabels: boolean;
  rateDates: string[];
}

export function costTotals(rows: readonly CostRow[], range: CostRange): CostTotals {
  const priced = rows.filter((row) => row.cost !== null);
  const rateDates: string[] = [];
  for (const row of rows) if (row.rateTableDate !== undefined && !rateDates.includes(row.rateTableDate)) rateDates.push(row.rateTableDate);
  return {
    priced: priced.length,
    total: priced.reduce((sum, row) => sum + (row.cost ?? 0), 0),
    allPriced: priced.length === rows.length,
    unpriced: rows.reduce((sum, row) => sum + row.unpriced, 0),
    showLabels: range === "30 Days" && rows.some((row) => row.shorter),
    rateDates,
  };
}
