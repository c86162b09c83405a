import { isRecord } from "../bridge/types";
import { type PaceState, readHorizonMs } from "./events";

export const historyKey = "tessaline.notification-history.v1";
export const paceKey = "tessaline.notification-pace.v1";
export const historyInvalid = "Notification history is invalid.";
export const paceInvalid = "Notification pace history is invalid.";

const maxReceipts = 1_000;
export const maxPaceEntries = 512;

export interface Receipt {
  id: string;
  until: number;
}

export interface NotificationHistory {
  receipts: Receipt[];
  lastQueued: number;
}

export interface PaceEntry extends PaceState {
  id: string;
  until: number;
}

const isDigest = (value: unknown) => typeof value === "string" && /^[0-9a-f]{64}$/.test(value);
const isTime = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const current = (until: number, now: number) => until > now && until <= now + readHorizonMs;

// The sha-256 of a text in lower-case hexadecimal, through the platform's Web Crypto.
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// Storage errors and unreadable text throw as they are; a readable record of the wrong
// shape throws `invalid`.
function readStored(storage: Storage, key: string, invalid: string, check: (value: unknown) => boolean): unknown {
  const text = storage.getItem(key);
  if (text === null) return undefined;
  const value: unknown = JSON.parse(text);
  if (!check(value)) throw new Error(invalid);
  return value;
}

function validHistory(value: unknown): value is NotificationHistory {
  return (
    isRecord(value) &&
    Array.isArray(value.receipts) &&
    value.receipts.length <= maxReceipts &&
    isTime(value.lastQueued) &&
    value.receipts.every((receipt) => isRecord(receipt) && isDigest(receipt.id) && isTime(receipt.until))
  );
}

function validPaceList(value: unknown): value is PaceEntry[] {
  return (
    Array.isArray(value) &&
    value.length <= maxPaceEntries &&
    value.every(
      (entry) =>
        isRecord(entry) &&
        isDigest(entry.id) &&
        (entry.level === 0 || entry.level === 1 || entry.level === 2) &&
        isTime(entry.episode) &&
        isTime(entry.until) &&
        Array.isArray(entry.pending) &&
        entry.pending.length <= 2 &&
        entry.pending.every((level) => level === 1 || level === 2),
    )
  );
}

// The receipts still running at `now`; an absent record reads as nothing sent yet.
export function readHistory(storage: Storage, now: number): NotificationHistory {
  const stored = readStored(storage, historyKey, historyInvalid, validHistory) as NotificationHistory | undefined;
  if (!stored) return { receipts: [], lastQueued: 0 };
  return {
    receipts: stored.receipts.filter((receipt) => current(receipt.until, now)).map(({ id, until }) => ({ id, until })),
    lastQueued: stored.lastQueued,
  };
}

export function writeHistory(storage: Storage, history: NotificationHistory): void {
  storage.setItem(historyKey, JSON.stringify({ receipts: history.receipts.slice(-maxReceipts), lastQueued: history.lastQueued }));
}

// The stored pace entries still running at `now`, with their repeated levels dropped.
export function readPaceEntries(storage: Storage, now: number): PaceEntry[] {
  const stored = (readStored(storage, paceKey, paceInvalid, validPaceList) as PaceEntry[] | undefined) ?? [];
  return stored
    .filter((entry) => current(entry.until, now) && entry.episode <= now)
    .map((entry) => ({ ...entry, pending: [...new Set(entry.pending)] }));
}

export function writePaceEntries(storage: Storage, entries: readonly PaceEntry[]): void {
  storage.setItem(
    paceKey,
    JSON.stringify(entries.slice(0, maxPaceEntries).map(({ id, level, episode, pending, until }) => ({ id, level, episode, pending, until }))),
  );
}

export function clearStores(storage: Storage): void {
  storage.removeItem(historyKey);
  storage.removeItem(paceKey);
}
