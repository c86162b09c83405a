import { hasControlCharacter, type Metric } from "../bridge/types";
import { findCatalogEntry } from "../catalog/catalog";
import type { CoreConnection } from "../connections/connections";
import { liveClaudeAllowed, type Settings } from "../settings/settings";
import type { AdditionalResult, CoreCard } from "./types";

// A live, recent quota window of a connected provider.
export interface FreshReading extends Metric {
  providerId: string;
  connection: string;
  fetchedAt: number;
}

const maxFreshReadings = 512;

// How long a live reading counts as current: two minutes past the regular read
// interval, and never less than ten minutes.
export function freshnessWindowMs(settings: Pick<Settings, "refreshMinutes">): number {
  return Math.max(10, Math.max(5, settings.refreshMinutes) + 2) * 60_000;
}

export function isFresh(fetchedAt: number | undefined, now: number, windowMs: number): fetchedAt is number {
  return typeof fetchedAt === "number" && Number.isFinite(fetchedAt) && fetchedAt <= now && fetchedAt >= now - windowMs;
}

function usableWindow(metric: Metric, now: number): boolean {
  return (
    Number.isFinite(metric.usedPercent) &&
    metric.usedPercent >= 0 &&
    typeof metric.label === "string" &&
    metric.label.trim().length > 0 &&
    metric.label.length <= 64 &&
    !hasControlCharacter(metric.label) &&
    (metric.resetAt === null || (Number.isFinite(metric.resetAt) && metric.resetAt > now))
  );
}

export function freshReadings(
  settings: Settings,
  connections: readonly CoreConnection[],
  records: readonly CoreCard[],
  additional: readonly AdditionalResult[],
  now: number,
): FreshReading[] {
  const windowMs = freshnessWindowMs(settings);
  const readings: FreshReading[] = [];
  for (const record of records) {
    if (!connections.some((c) => c.id === record.id && c.key === record.connectionKey)) continue;
    if (record.id === "claude" && !liveClaudeAllowed(settings)) continue;
    if (record.cached || record.historyOnly) continue;
    if (record.quotaState !== undefined && record.quotaState !== "live") continue;
    if (!isFresh(record.fetchedAt, now, windowMs)) continue;
    for (const metric of record.metrics) {
      if (usableWindow(metric, now)) {
        readings.push({ ...metric, providerId: record.id, connection: record.connectionKey, fetchedAt: record.fetchedAt });
      }
    }
  }
  const enabled = new Set((settings.additionalConnections ?? []).filter((c) => c.enabled).map((c) => c.id));
  for (const result of additional) {
    const entry = findCatalogEntry(result.id);
    const snapshot = result.snapshot;
    if (!enabled.has(result.id) || entry?.readingKind !== "quota" || entry.source === "local") continue;
    if (!snapshot || snapshot.cached || snapshot.warning || result.error) continue;
    if (!isFresh(snapshot.fetchedAt, now, windowMs)) continue;
    for (const metric of snapshot.metrics) {
      if (usableWindow(metric, now)) {
        readings.push({ ...metric, providerId: result.id, connection: `additional:${result.id}`, fetchedAt: snapshot.fetchedAt });
      }
    }
  }
  return readings.slice(0, maxFreshReadings);
}
