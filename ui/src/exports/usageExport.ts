import { hasDesktopBridge, invokeCommand } from "../bridge/bridge";
import { downloadText, utcDay } from "../bridge/download";
import { appVersion, type HistoryDay, type UsageHistory } from "../bridge/types";
import { dayCost, summarizeHistory } from "../history/summary";
import type { CoreCard } from "../readings/types";

export type ExportFormat = "csv" | "json";

const jsonScope = "Recorded activity in selected local profiles on this device; not account-wide billing.";
const jsonNotes =
  "Days with recorded=false have no local logs (for example, Claude Code deletes transcripts after 30 days by default); they are not zero-usage days. estimatedCostUsd is an API-value estimate for priced tokens only, not a bill; unpricedTokens are excluded from it.";
const csvScope = "Selected local profile on this device; not account-wide billing";
const defaultAccount = "Default local profile";
const cursorHistoryNote = "Cursor token history is not recorded locally. Only the monthly allowance is available.";

export const csvHeader = [
  "mode",
  "provider",
  "account",
  "date",
  "recorded",
  "input_tokens",
  "cached_input_tokens",
  "cache_write_tokens",
  "output_tokens",
  "total_tokens",
  "unpriced_tokens",
  "estimated_api_value_usd",
  "partial",
  "scope",
];

// One CSV field, always quoted. A field a spreadsheet would read as a formula
// (after any white space) or that starts with a line break or tab gets an
// apostrophe in front; numbers too, since a negative count would otherwise
// start with "-".
export function csvField(value: unknown): string {
  let text = value === null || value === undefined ? "" : String(value);
  if (/^\s*[=+\-@]/.test(text) || /^[\t\r\n]/.test(text)) text = `'${text}`;
  return `"${text.replaceAll('"', '""')}"`;
}

export function hasAvailableHistory(card: CoreCard): boolean {
  return card.history?.available === true;
}

const accountOf = (card: CoreCard) => card.accountLabel ?? defaultAccount;

export function buildUsageCsv(cards: readonly CoreCard[], demo: boolean): string {
  const rows: unknown[][] = [csvHeader];
  for (const card of cards) {
    const history = card.history;
    if (!history?.available) continue;
    const summary = summarizeHistory(history);
    for (const day of history.days) {
      const recorded = summary.isRecorded(day.date);
      const counts = recorded
        ? [
            day.inputTokens,
            day.cachedInputTokens,
            day.cacheWriteTokens,
            day.outputTokens,
            day.totalTokens,
            day.unpricedTokens ?? 0,
            dayCost(day),
          ]
        : Array(7).fill("");
      rows.push([demo ? "demo" : "live", card.id, accountOf(card), day.date, recorded, ...counts, history.partial, csvScope]);
    }
  }
  return `\uFEFF${rows.map((row) => `${row.map(csvField).join(",")}\r\n`).join("")}`;
}

function exportDay(day: HistoryDay, recorded: boolean): Record<string, unknown> {
  if (!recorded) {
    return {
      date: day.date,
      recorded: false,
      inputTokens: null,
      cachedInputTokens: null,
      cacheWriteTokens: null,
      outputTokens: null,
      totalTokens: null,
      estimatedCostUsd: null,
      unpricedTokens: null,
    };
  }
  const copy: Record<string, unknown> = { ...day, estimatedCostUsd: dayCost(day), unpricedTokens: day.unpricedTokens ?? 0 };
  copy.recorded = true;
  return copy;
}

// The history as the core sent it, with the recorded start spelled out and
// every day marked recorded or not; an unrecorded day carries no counts.
export function exportHistory(history: UsageHistory): Record<string, unknown> {
  const summary = summarizeHistory(history);
  const copy: Record<string, unknown> = { ...history, coverageStart: summary.start };
  copy.days = history.days.map((day) => exportDay(day, summary.isRecorded(day.date)));
  return copy;
}

export function buildUsageJson(cards: readonly CoreCard[], demo: boolean, now = Date.now()): string {
  const providers = cards.map((card) => ({
    provider: card.id,
    account: accountOf(card),
    quotas: card.historyOnly ? "none" : card.id === "cursor" ? "unofficial" : "official",
    fetchedAt: card.fetchedAt ?? null,
    cached: card.cached ?? false,
    quotaState: card.quotaState ?? null,
    retryAt: card.retryAt ?? null,
    metrics: card.metrics,
    history: card.history ? exportHistory(card.history) : null,
    ...(card.id === "cursor" ? { historyNote: cursorHistoryNote } : {}),
  }));
  const file = {
    formatVersion: 2,
    appVersion,
    exportedAt: new Date(now).toISOString(),
    mode: demo ? "demo" : "live",
    scope: jsonScope,
    notes: jsonNotes,
    providers,
  };
  return JSON.stringify(file, null, 2);
}

// Saves through the shell's dialog (true saved, false cancelled); the browser
// preview downloads the file instead and answers nothing.
export async function exportUsage(cards: readonly CoreCard[], demo: boolean, format: ExportFormat): Promise<boolean | undefined> {
  const now = Date.now();
  const content = format === "csv" ? buildUsageCsv(cards, demo) : buildUsageJson(cards, demo, now);
  if (hasDesktopBridge()) return invokeCommand("save_usage_export", { format, content });
  const name = `Tessaline-${demo ? "demo" : "usage"}-${utcDay(now)}.${format}`;
  downloadText(name, format === "csv" ? "text/csv;charset=utf-8" : "application/json", content);
  return undefined;
}
