import { invokeLookup } from "../bridge/bridge";
import { type AdditionalSnapshot, type Amount, isRecord } from "../bridge/types";
import { findCatalogEntry, orderAdditional } from "../catalog/catalog";
import { en } from "../i18n/en";
import { formatNumber } from "../i18n/format";
import type { AdditionalResult } from "../readings/types";
import { refreshIntervalMs, type Settings } from "../settings/settings";
import { type ReadingGate, readsAllowed } from "./core";
import { readFailedText, type Reader, type ReaderEngine } from "./engine";

export const unsupportedSnapshotText = en.common.errors.unsupportedSnapshot;

const isText = (value: unknown, max: number): value is string => typeof value === "string" && [...value].length <= max;
const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export function validateAdditionalSnapshot(value: unknown, providerId: string): AdditionalSnapshot {
  const fail = () => {
    throw new Error(unsupportedSnapshotText);
  };
  if (!isRecord(value)) return fail();
  const s = value;
  if (s.id !== providerId || !isText(s.name, 120)) fail();
  if (!isFiniteNumber(s.fetchedAt) || s.fetchedAt < 0 || typeof s.cached !== "boolean") fail();
  if (!("plan" in s) || !(s.plan === null || isText(s.plan, 120))) fail();
  if (!("notice" in s) || !(s.notice === null || isText(s.notice, 1000))) fail();
  if (!Array.isArray(s.metrics) || !Array.isArray(s.amounts)) return fail();
  if (s.metrics.length > 32 || s.amounts.length > 64 || s.metrics.length + s.amounts.length === 0) fail();
  if (s.warning !== undefined && typeof s.warning !== "boolean") fail();
  for (const metric of s.metrics as Array<Record<string, unknown>>) {
    if (metric === null || typeof metric !== "object" || !isText(metric.label, 100)) fail();
    if (!isFiniteNumber(metric.usedPercent) || metric.usedPercent < 0) fail();
    if (!(metric.resetAt === null || isFiniteNumber(metric.resetAt))) fail();
  }
  for (const amount of s.amounts as Array<Record<string, unknown>>) {
    if (amount === null || typeof amount !== "object" || !isText(amount.label, 100) || !isFiniteNumber(amount.value)) fail();
    if (!isText(amount.unit, 32)) fail();
    if (!(amount.currency === null || (typeof amount.currency === "string" && /^[A-Z]{3}$/.test(amount.currency)))) fail();
  }
  return { ...(s as unknown as AdditionalSnapshot), warning: s.warning === true };
}

export function formatAmount(amount: Amount): string {
  const tiny = Math.abs(amount.value) > 0 && Math.abs(amount.value) < 0.000001;
  const digits = { minimumFractionDigits: amount.currency ? 2 : 0, maximumFractionDigits: 6 };
  const number = tiny
    ? `${amount.value > 0 ? "<" : ">-"}${formatNumber(0.000001, digits)}`
    : formatNumber(amount.value, digits);
  return [amount.currency, number, amount.unit || null].filter(Boolean).join(" ");
}

interface Connection {
  id: string;
  label: string;
}

export function additionalConnectionsRead(settings: Settings, gate: ReadingGate): Connection[] {
  if (!readsAllowed(settings, gate)) return [];
  const pending = new Set((settings.pendingCredentialWrites ?? []).map((write) => write.id));
  const connections = (settings.additionalConnections ?? []).filter(
    (connection) =>
      connection.enabled && !pending.has(`external-${connection.id}`) && findCatalogEntry(connection.id)?.state === "ready",
  );
  return orderAdditional(connections, settings.additionalProviderOrder ?? []);
}

function readRejection(rejection: unknown, id: string) {
  const record = isRecord(rejection) ? rejection : undefined;
  const message =
    typeof record?.message === "string" ? record.message : typeof rejection === "string" ? rejection : readFailedText;
  const retryAt = isFiniteNumber(record?.retryAt) ? record.retryAt : undefined;
  let snapshot: AdditionalSnapshot | undefined;
  try {
    if (record?.lastSnapshot) snapshot = { ...validateAdditionalSnapshot(record.lastSnapshot, id), cached: true };
  } catch {
    snapshot = undefined;
  }
  return { message, retryAt, snapshot };
}

export function additionalReader(connection: Connection, interval: number): Reader<AdditionalSnapshot> {
  return {
    key: connection.id,
    connection: connection.id,
    interval: () => interval,
    async read(force) {
      try {
        const answer = await invokeLookup("refresh_additional_provider", { providerId: connection.id, forceRefresh: force });
        const snapshot = validateAdditionalSnapshot(answer, connection.id);
        return { value: snapshot, succeededAt: snapshot.fetchedAt };
      } catch (rejection) {
        const { message, retryAt, snapshot } = readRejection(rejection, connection.id);
        return {
          error: message,
          ...(retryAt !== undefined ? { retryAt } : {}),
          ...(snapshot ? { value: snapshot, succeededAt: snapshot.fetchedAt } : {}),
        };
      }
    },
  };
}

export function buildAdditionalReaders(settings: Settings, gate: ReadingGate) {
  const interval = refreshIntervalMs(settings);
  const connections = additionalConnectionsRead(settings, gate);
  return { connections, readers: connections.map((connection) => additionalReader(connection, interval)) };
}

export function additionalResults(
  set: ReturnType<typeof buildAdditionalReaders>,
  engine: ReaderEngine<AdditionalSnapshot>,
): AdditionalResult[] {
  return set.connections.map((connection, index) => {
    const state = engine.get(set.readers[index]);
    return {
      id: connection.id,
      label: connection.label,
      loading: state === undefined || state.loading,
      ...(state?.value ? { snapshot: state.value } : {}),
      ...(state?.error ? { error: state.error } : {}),
      ...(state?.retryAt !== undefined ? { retryAt: state.retryAt } : {}),
      ...(state?.attemptedAt !== undefined ? { attemptedAt: state.attemptedAt } : {}),
      ...(state?.lastSuccessAt !== undefined ? { lastSuccessAt: state.lastSuccessAt } : {}),
      ...(state?.nextRefreshAt !== undefined ? { nextRefreshAt: state.nextRefreshAt } : {}),
    };
  });
}
