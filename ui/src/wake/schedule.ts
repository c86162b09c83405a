import type { AdditionalSnapshot } from "../bridge/types";
import { cachedReadingExpiry, visibleMetrics } from "../readings/calculations";
import { freshnessWindowMs } from "../readings/fresh";
import type { CoreCard } from "../readings/types";
import { refreshIntervalMs, type Settings } from "../settings/settings";

// Claude's extra usage stops being shown five minutes after its reading.
const extraUsageLife = 300_001;
const cachedCardLife = 86_400_001;
const unknownResetLife = 300_001;

// The next moment after now at which something the page shows changes by
// itself: a reset, an expiry, a reading going stale. Null when nothing will.
export function nextDisplayChange(
  settings: Settings,
  records: readonly CoreCard[],
  snapshots: readonly AdditionalSnapshot[],
  now: number,
): number | null {
  if (settings.demo) return null;
  const interval = refreshIntervalMs(settings);
  const freshness = freshnessWindowMs(settings);
  const times: number[] = [];
  const common = (fetchedAt: number, metrics: readonly { resetAt: number | null }[]) => {
    for (const metric of metrics) if (metric.resetAt !== null) times.push(metric.resetAt);
    times.push(fetchedAt, fetchedAt + 2 * interval + 1);
  };
  for (const record of records) {
    const fetchedAt = record.fetchedAt;
    if (typeof fetchedAt !== "number") continue;
    common(fetchedAt, record.metrics);
    if (record.cached) {
      const usable = visibleMetrics(record, now);
      if (usable.length > 0) {
        times.push(fetchedAt + cachedCardLife);
        if (record.metrics.some((metric) => metric.resetAt === null)) times.push(fetchedAt + unknownResetLife);
      }
    } else {
      times.push(fetchedAt + freshness + 1);
      if (record.claudeExtraUsage) times.push(fetchedAt + extraUsageLife);
    }
  }
  for (const snapshot of snapshots) {
    if (typeof snapshot.fetchedAt !== "number") continue;
    common(snapshot.fetchedAt, snapshot.metrics);
    if (snapshot.cached) times.push(cachedReadingExpiry(snapshot));
    else times.push(snapshot.fetchedAt + freshness + 1);
  }
  const ahead = times.filter((time) => Number.isFinite(time) && time > now);
  return ahead.length > 0 ? Math.min(...ahead) : null;
}

// The deadline handed to the core: the earliest of the inputs, raised to the
// next whole millisecond, or null when none is a finite time.
export function wakeDeadline(...inputs: Array<number | null | undefined>): number | null {
  const finite = inputs.filter((value): value is number => typeof value === "number" && Number.isFinite(value));
  return finite.length > 0 ? Math.ceil(Math.min(...finite)) : null;
}
