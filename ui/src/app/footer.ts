import { retryWaitText } from "../bridge/bridge";
import { formatTime, type TimeFormat } from "../i18n/format";
import { messages } from "../i18n/language";
import type { CoreCard } from "../readings/types";

export function footerMinutes(input: {
  demo: boolean;
  intervalMs: number;
  now: number;
  demoCycleStart: number;
  nextRefreshAt: number | null;
  refreshMinutes: number;
}): number {
  if (input.demo) {
    const intoCycle = (input.now - input.demoCycleStart) % input.intervalMs;
    return Math.max(1, Math.ceil((input.intervalMs - intoCycle) / 60_000));
  }
  if (input.nextRefreshAt !== null) return Math.max(1, Math.ceil((input.nextRefreshAt - input.now) / 60_000));
  return Math.max(5, input.refreshMinutes);
}

export interface StatusInput {
  demo: boolean;
  now: number;
  timeFormat: TimeFormat;
  // "provider" on a built-in provider's page, "additional" on an additional page.
  pageKind: "provider" | "additional" | "other";
  selectedCard?: CoreCard;
  additionalCached?: boolean;
  additionalRetryAt?: number;
  lastSuccessAt: number | null;
  anyProvider: boolean;
  anyLoading: boolean;
}

function baseStatus(input: StatusInput): string {
  const s = messages().panel.status;
  const time = (at: number) => formatTime(at, input.timeFormat);
  const card = input.selectedCard;
  if (input.demo) return s.sampleData;
  if (card?.historyOnly) return card.history ? s.scanned(time(card.history.scannedAt)) : s.recordedHistory;
  if (input.lastSuccessAt !== null && input.lastSuccessAt > 0) {
    if (input.pageKind === "other") return s.updated(time(input.lastSuccessAt));
    const cached = input.pageKind === "provider" ? card?.cached === true : input.additionalCached === true;
    return cached ? s.cachedFrom(time(input.lastSuccessAt)) : s.fetched(time(input.lastSuccessAt));
  }
  const retryAt = card?.retryAt ?? input.additionalRetryAt;
  if (card?.quotaState === "rate_limited" || (retryAt !== undefined && retryAt > input.now)) return s.rateLimited;
  if (card?.history) return s.scanned(time(card.history.scannedAt));
  if (input.anyProvider) return input.anyLoading ? s.readingUsage : s.usageUnavailable;
  return s.connectToRefresh;
}

export function footerStatus(input: StatusInput): string {
  const status = baseStatus(input);
  const retryAt = input.selectedCard?.retryAt ?? input.additionalRetryAt;
  if (retryAt !== undefined && retryAt > input.now) {
    return messages().panel.status.withRetry(status, retryWaitText(retryAt, input.now));
  }
  return status;
}
