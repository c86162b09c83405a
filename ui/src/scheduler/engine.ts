import { en } from "../i18n/en";

export interface ReadOutcome<V> {
  value?: V;
  error?: string;
  retryAt?: number;
  // When the shown data was taken.
  succeededAt?: number;
}

export interface Reader<V> {
  // Identifies what is read; a changed key counts as a new reader.
  key: string;
  connection: string;
  interval(value: V | undefined): number;
  // Always resolves; a rejection is turned into a generic failure anyway.
  read(force: boolean): Promise<ReadOutcome<V>>;
}

export interface ReaderState<V> extends ReadOutcome<V> {
  attemptedAt: number;
  finishedAt?: number;
  lastSuccessAt?: number;
  loading: boolean;
  nextRefreshAt?: number;
}

export interface Clock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export const readFailedText = en.common.errors.readFailed;
// Browsers run a longer timeout at once; one timer never waits more than this.
export const maxTimerMs = 2_147_483_647;
const retryMarginMs = 1_000;

// Schedules a list of readers: one read at a time per key, regular reads after
// each reader's interval, nothing before a known retry time.
export class ReaderEngine<V> {
  private readers: Reader<V>[] = [];
  private readonly states = new Map<string, ReaderState<V>>();
  private timer: unknown;
  private disposed = false;

  constructor(
    private readonly onChange: () => void,
    private readonly clock: Clock = systemClock,
  ) {}

  setReaders(readers: Reader<V>[]): void {
    this.readers = readers;
    this.schedule();
  }

  get(reader: Pick<Reader<V>, "key">): ReaderState<V> | undefined {
    const state = this.states.get(reader.key);
    if (!state) return undefined;
    const current = this.readers.find((candidate) => candidate.key === reader.key);
    const next = current ? this.nextReadAt(current, state) : undefined;
    return next === undefined ? state : { ...state, nextRefreshAt: next };
  }

  refresh(connection?: string): void {
    for (const reader of this.readers) {
      if (connection === undefined || reader.connection === connection) this.start(reader, true);
    }
  }

  invalidate(connection?: string): void {
    for (const reader of this.readers) {
      if (connection === undefined || reader.connection === connection) this.states.delete(reader.key);
    }
    this.schedule();
    this.onChange();
  }

  recheck(): void {
    this.startDue();
  }

  get loading(): boolean {
    return this.readers.some((reader) => this.states.get(reader.key)?.loading === true);
  }

  nextRefreshAt(): number | null {
    let earliest: number | null = null;
    for (const reader of this.readers) {
      const state = this.states.get(reader.key);
      const next = state ? this.nextReadAt(reader, state) : undefined;
      if (next !== undefined && (earliest === null || next < earliest)) earliest = next;
    }
    return earliest;
  }

  dispose(): void {
    this.disposed = true;
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = undefined;
  }

  private nextReadAt(reader: Reader<V>, state: ReaderState<V>): number | undefined {
    if (state.loading) return undefined;
    if (state.retryAt !== undefined && state.retryAt > state.attemptedAt) return state.retryAt + retryMarginMs;
    return Math.max(
      state.attemptedAt + reader.interval(state.value),
      (state.finishedAt ?? state.attemptedAt) + retryMarginMs,
    );
  }

  private schedule(): void {
    if (this.disposed) return;
    const keys = new Set(this.readers.map((reader) => reader.key));
    for (const key of [...this.states.keys()]) if (!keys.has(key)) this.states.delete(key);
    for (const reader of this.readers) if (!this.states.has(reader.key)) this.start(reader, false);
    this.startDue();
  }

  private startDue(): void {
    if (this.disposed) return;
    const now = this.clock.now();
    let earliest = Infinity;
    for (const reader of this.readers) {
      const state = this.states.get(reader.key);
      if (!state || state.loading) continue;
      const next = this.nextReadAt(reader, state)!;
      const clockWentBack = now < state.attemptedAt && (state.retryAt === undefined || state.retryAt <= now);
      if (next <= now || clockWentBack) this.start(reader, false);
      else earliest = Math.min(earliest, next);
    }
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = undefined;
    if (Number.isFinite(earliest)) {
      const wait = Math.min(maxTimerMs, Math.max(1, earliest - now));
      this.timer = this.clock.setTimeout(() => this.startDue(), wait);
    }
  }

  private start(reader: Reader<V>, force: boolean): void {
    if (this.disposed) return;
    const previous = this.states.get(reader.key);
    const now = this.clock.now();
    if (previous?.loading) return;
    // A forced refresh never overrides a retry time that the provider gave.
    if (previous?.retryAt !== undefined && previous.retryAt > now) return;
    const pending: ReaderState<V> = { ...previous, attemptedAt: now, loading: true };
    this.states.set(reader.key, pending);
    this.onChange();
    let read: Promise<ReadOutcome<V>>;
    try {
      read = reader.read(force);
    } catch {
      read = Promise.reject(new Error(readFailedText));
    }
    read
      .catch((): ReadOutcome<V> => ({ error: readFailedText }))
      .then((outcome) => {
        if (this.disposed || this.states.get(reader.key) !== pending) return;
        this.states.set(reader.key, {
          ...outcome,
          attemptedAt: pending.attemptedAt,
          finishedAt: this.clock.now(),
          lastSuccessAt: outcome.succeededAt ?? pending.lastSuccessAt,
          loading: false,
        });
        this.startDue();
        this.onChange();
      });
  }
}
