import { formatNumber } from "./format";
import { messages } from "./language";

// Kept apart from the formatting helpers, which the message tree itself uses:
// these texts are read from the message tree.
export function resetDuration(resetAt: number | null | undefined, now: number): string {
  const m = messages();
  if (resetAt === null || resetAt === undefined) return m.common.reset.unavailable;
  const minutes = Math.max(0, Math.ceil((resetAt - now) / 60_000));
  if (minutes === 0) return m.common.reset.due;
  const days = Math.floor(minutes / 1_440);
  const hours = Math.floor((minutes % 1_440) / 60);
  if (days > 0) return m.common.duration.daysHours(formatNumber(days), formatNumber(hours));
  if (hours > 0) return m.common.duration.hoursMinutes(formatNumber(hours), formatNumber(minutes % 60));
  return m.common.duration.minutes(formatNumber(minutes));
}
