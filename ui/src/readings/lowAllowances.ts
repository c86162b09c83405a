import { type ConnectionChoice, percentLeft } from "./calculations";
import type { FreshReading } from "./fresh";

export interface LowAllowance {
  reading: FreshReading;
  choice: ConnectionChoice;
  left: number;
}

// A quarter of the allowance or less is low.
const lowLimit = 25;

export function lowAllowances(readings: readonly FreshReading[], choices: readonly ConnectionChoice[]): LowAllowance[] {
  const worst = new Map<string, FreshReading>();
  for (const reading of readings) {
    if (percentLeft(reading.usedPercent) > lowLimit) continue;
    const key = JSON.stringify([reading.providerId, reading.connection]);
    const kept = worst.get(key);
    if (!kept || reading.usedPercent > kept.usedPercent) worst.set(key, reading);
  }
  const entries: LowAllowance[] = [];
  for (const reading of worst.values()) {
    const choice = choices.find((c) => c.provider === reading.providerId && c.connection === reading.connection);
    if (choice) entries.push({ reading, choice, left: percentLeft(reading.usedPercent) });
  }
  return entries.sort((a, b) => a.left - b.left);
}
