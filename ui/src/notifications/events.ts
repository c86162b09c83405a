import { ruleCovers } from "../alerts/alerts";
import { paceProjection } from "../readings/calculations";
import type { FreshReading } from "../readings/fresh";
import type { NotificationSettings, UsageAlert } from "../settings/settings";

export type NoticeKind = "low" | "threshold" | "pace_close" | "pace_risk" | "reset";

// One thing worth telling the user about one quota window.
export interface UsageEvent {
  meter: string;
  key: string;
  providerId: string;
  metricLabel: string;
  kind: NoticeKind;
  until: number;
}

// Where one window stands against its pace: the level reached (0 on track, 1 close to the
// limit, 2 beyond it), when the current episode above track began, and the levels raised
// in this episode.
export interface PaceState {
  level: 0 | 1 | 2;
  episode: number;
  pending: Array<1 | 2>;
}

export const priorities: Record<NoticeKind, number> = { low: 5, pace_risk: 4, threshold: 3, reset: 2, pace_close: 1 };

export const dayMs = 86_400_000;
// How far ahead a receipt or a pace entry may reach when written, and when read back.
export const writeHorizonMs = 366 * dayMs;
export const readHorizonMs = 367 * dayMs;

// A window instance: the same window after its reset is another meter.
export function meterKey(reading: Pick<FreshReading, "providerId" | "connection" | "label" | "resetAt">): string {
  const resetMinute = reading.resetAt === null ? null : Math.round(reading.resetAt / 60_000);
  return JSON.stringify([reading.providerId, reading.connection, reading.label, resetMinute]);
}

// How long a record about this window is worth keeping.
export function eventUntil(resetAt: number | null, now: number): number {
  return Math.min(resetAt === null ? now + dayMs : resetAt + 60_000, now + writeHorizonMs);
}

// The projected use at the end of the window (the cards' pace), while it is not exhausted.
export function projectedUse(reading: FreshReading, now: number): number | undefined {
  return reading.usedPercent < 100 ? paceProjection(reading, now)?.projected : undefined;
}

export function paceLevel(projected: number): 0 | 1 | 2 {
  if (projected > 100) return 2;
  if (projected >= 90) return 1;
  return 0;
}

// Moves a window's pace state on by one reading and returns the pace notices it now owes.
// The first sight of a window only sets its baseline, whatever its level; an episode ends
// when the window is back on track.
function paceEvents(reading: FreshReading, meter: string, states: Map<string, PaceState>, now: number): Array<[NoticeKind, string]> {
  const projected = projectedUse(reading, now);
  if (projected === undefined) return [];
  const level = paceLevel(projected);
  const state = states.get(meter);
  if (!state || level === 0) {
    states.set(meter, { level, episode: state && state.level === 0 ? state.episode : now, pending: [] });
    return [];
  }
  if (level > state.level && !state.pending.includes(level)) state.pending.push(level);
  state.level = level;
  return state.pending
    .filter((raised) => raised <= level)
    .map((raised): [NoticeKind, string] => [raised === 2 ? "pace_risk" : "pace_close", String(state.episode)]);
}

// Every event the fresh readings give now, in reading order. Updates the pace states of
// the windows read and forgets those no longer read.
export function collectEvents(
  readings: readonly FreshReading[],
  preferences: NotificationSettings,
  rules: readonly UsageAlert[],
  paceStates: Map<string, PaceState>,
  now: number,
): UsageEvent[] {
  const meters = readings.map(meterKey);
  const read = new Set(meters);
  for (const meter of [...paceStates.keys()]) if (!read.has(meter)) paceStates.delete(meter);
  const events: UsageEvent[] = [];
  readings.forEach((reading, index) => {
    const meter = meters[index];
    const add = (kind: NoticeKind, discriminator: string) =>
      events.push({
        meter,
        key: `${kind}:${discriminator}:${meter}`,
        providerId: reading.providerId,
        metricLabel: reading.label,
        kind,
        until: eventUntil(reading.resetAt, now),
      });
    const used = reading.usedPercent;
    if (preferences.low && used > 90 && used < 100) add("low", "");
    if (preferences.thresholds) {
      for (const rule of rules) {
        if (ruleCovers(rule, reading.providerId, reading.connection) && rule.threshold <= used) add("threshold", `${rule.key}:${rule.threshold}`);
      }
    }
    if (preferences.pace) for (const [kind, episode] of paceEvents(reading, meter, paceStates, now)) add(kind, episode);
    const reminder = preferences.resetMinutes;
    if (reminder !== 0 && reading.resetAt !== null && used < 100 && reading.resetAt - now <= reminder * 60_000) {
      add("reset", String(reminder));
    }
  });
  return events;
}

// The next moment a reset reminder falls due, or infinity.
export function nextReminderAt(readings: readonly FreshReading[], preferences: NotificationSettings, now: number): number {
  if (preferences.resetMinutes === 0) return Infinity;
  let next = Infinity;
  for (const reading of readings) {
    if (reading.resetAt === null || !(reading.usedPercent < 100)) continue;
    const due = reading.resetAt - preferences.resetMinutes * 60_000;
    if (due > now && due < next) next = due;
  }
  return next;
}
