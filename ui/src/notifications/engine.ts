import type { NotificationPermission } from "../bridge/commands";
import type { FreshReading } from "../readings/fresh";
import type { NotificationSettings, UsageAlert } from "../settings/settings";
import { collectEvents, eventUntil, meterKey, type NoticeKind, type PaceState, priorities, type UsageEvent } from "./events";
import { clearStores, type PaceEntry, readHistory, readPaceEntries, sha256Hex, writeHistory, writePaceEntries } from "./stores";

export interface UsageNotice {
  id: string;
  providerId: string;
  metricLabel: string;
  kind: NoticeKind;
}

export type EngineErrorKey = "notSaved" | "readFailed" | "notAllowed" | "requestFailed" | "storageFailed" | "clearFailed" | "openFailed";

// What stops the engine: a failure named by its key, or a refused request with its reason.
export type EngineError = { key: EngineErrorKey } | { paused: string };

// The latest inputs of a cycle, read when it starts.
export interface CycleInputs {
  readings: (now: number) => FreshReading[];
  preferences: NotificationSettings;
  rules: readonly UsageAlert[];
  // Whether the engine is still active, and whether these inputs are still the latest.
  active: () => boolean;
  current: () => boolean;
}

export interface EngineDeps {
  now: () => number;
  storage: Storage;
  send: (notices: UsageNotice[]) => Promise<unknown>;
  translate: (label: string) => string;
  onError: (error: EngineError) => void;
  hash?: (text: string) => Promise<string>;
}

const gapMs = 60_000;
const mostNotices = 3;

export const allowsNotices = (permission: NotificationPermission | string | undefined) =>
  permission === "authorized" || permission === "provisional";

export interface ActivityFlags {
  desktop: boolean;
  languageReady: boolean;
  preferences: NotificationSettings;
  consent: boolean;
  demo: boolean;
  permission?: string;
  error: boolean;
}

export function engineActive(flags: ActivityFlags): boolean {
  return (
    flags.desktop &&
    flags.languageReady &&
    flags.preferences.enabled &&
    flags.consent &&
    !flags.demo &&
    allowsNotices(flags.permission) &&
    !flags.error
  );
}

// A thrown text is a refusal with its reason; anything else is a storage failure.
export function engineErrorOf(thrown: unknown): EngineError {
  return typeof thrown === "string" ? { paused: thrown } : { key: "storageFailed" };
}

// Decides, one cycle at a time, which usage notices the desktop should show, and remembers
// what it asked for so that nothing is asked twice.
export class NotificationEngine {
  readonly paceStates = new Map<string, PaceState>();
  private running = false;
  private replay = false;
  private readonly hash: (text: string) => Promise<string>;

  constructor(private readonly deps: EngineDeps) {
    this.hash = deps.hash ?? sha256Hex;
  }

  get busy(): boolean {
    return this.running;
  }

  // Runs a cycle unless one is running. `replaced` says the inputs changed: a running cycle
  // then runs again with the latest inputs when it ends.
  async run(inputs: () => CycleInputs, replaced = false): Promise<void> {
    if (this.running) {
      if (replaced) this.replay = true;
      return;
    }
    this.running = true;
    try {
      do {
        this.replay = false;
        const latest = inputs();
        if (!latest.active()) break;
        try {
          await this.cycle(latest);
        } catch (thrown) {
          this.deps.onError(engineErrorOf(thrown));
          break;
        }
      } while (this.replay);
    } finally {
      this.running = false;
    }
  }

  // Forgets every receipt and pace state; refused while a cycle runs. Storage errors throw.
  clearHistory(): boolean {
    if (this.running) return false;
    clearStores(this.deps.storage);
    this.paceStates.clear();
    return true;
  }

  private async cycle(inputs: CycleInputs): Promise<void> {
    const now = this.deps.now();
    const readings = inputs.readings(now);
    const { preferences } = inputs;
    if (preferences.pace) await this.loadPace(readings, now);
    if (!inputs.active()) return;
    const events = collectEvents(readings, preferences, inputs.rules, this.paceStates, now);
    if (preferences.pace) await this.storePace(readings, now);
    await this.queue(events, now, () => inputs.current() && inputs.active());
  }

  private async loadPace(readings: readonly FreshReading[], now: number): Promise<void> {
    const stored = readPaceEntries(this.deps.storage, now);
    for (const reading of readings) {
      const meter = meterKey(reading);
      if (reading.resetAt === null || this.paceStates.has(meter)) continue;
      const id = await this.hash(meter);
      const entry = stored.find((candidate) => candidate.id === id);
      if (entry) this.paceStates.set(meter, { level: entry.level, episode: entry.episode, pending: [...entry.pending] });
    }
  }

  private async storePace(readings: readonly FreshReading[], now: number): Promise<void> {
    const entries: PaceEntry[] = [];
    const written = new Set<string>();
    for (const reading of readings) {
      const meter = meterKey(reading);
      const state = this.paceStates.get(meter);
      if (reading.resetAt === null || !state || written.has(meter)) continue;
      written.add(meter);
      entries.push({ id: await this.hash(meter), ...state, pending: [...state.pending], until: eventUntil(reading.resetAt, now) });
    }
    writePaceEntries(this.deps.storage, entries);
  }

  private async queue(events: readonly UsageEvent[], now: number, stillCurrent: () => boolean): Promise<void> {
    const history = readHistory(this.deps.storage, now);
    if (now >= history.lastQueued && now - history.lastQueued < gapMs) return;
    const sent = new Set(history.receipts.map((receipt) => receipt.id));
    const identified = await Promise.all(events.map(async (event) => ({ event, id: await this.hash(event.key) })));
    const due = identified
      .filter(({ id }) => !sent.has(id))
      .map((entry, order) => ({ ...entry, order }))
      .sort((a, b) => priorities[b.event.kind] - priorities[a.event.kind] || a.order - b.order);
    const chosen: typeof due = [];
    const meters = new Set<string>();
    for (const entry of due) {
      if (chosen.length === mostNotices) break;
      if (meters.has(entry.event.meter)) continue;
      meters.add(entry.event.meter);
      chosen.push(entry);
    }
    if (chosen.length === 0 || !stillCurrent()) return;
    // Receipts first: a notice whose request fails is not asked for again until the
    // history is cleared. The lesser events of a chosen window count as told too.
    const receipts = [...history.receipts];
    for (const { event, id } of due) if (meters.has(event.meter)) receipts.push({ id, until: event.until });
    writeHistory(this.deps.storage, { receipts, lastQueued: now });
    await this.deps.send(
      chosen.map(({ event, id }) => ({
        id,
        providerId: event.providerId,
        metricLabel: this.deps.translate(event.metricLabel),
        kind: event.kind,
      })),
    );
  }
}
