import { invokeLookup, toProviderError } from "../bridge/bridge";
import type { CommandArgs } from "../bridge/commands";
import type { CoreProviderId, ProviderError, Snapshot, UsageHistory } from "../bridge/types";
import { type CoreConnection, coreConnections } from "../connections/connections";
import { type CoreCard, coreProviderColors, coreProviderNames } from "../readings/types";
import { hasConsent, liveClaudeAllowed, refreshIntervalMs, type Settings } from "../settings/settings";
import { en } from "../i18n/en";
import type { Reader, ReaderEngine, ReaderState } from "./engine";

export interface QuotaValue {
  provider?: Snapshot & { cached?: boolean };
  failure?: ProviderError;
}

export interface CoreResult {
  id: CoreProviderId;
  key: string;
  label?: string;
  provider?: CoreCard;
  error?: string;
  quotaFailure?: ProviderError;
  historyLoading: boolean;
  quotaLoading: boolean;
  loading: boolean;
  attemptedAt?: number;
  lastSuccessAt?: number;
  nextRefreshAt?: number;
  hasQuotaReader: boolean;
}

export const historyReadFailedText = en.common.errors.historyReadFailed;

export interface ReadingGate {
  bridge: boolean;
}

// Reads run only inside the desktop app, outside demo mode and after consent.
export function readsAllowed(settings: Settings, gate: ReadingGate): boolean {
  return gate.bridge && !settings.demo && hasConsent(settings);
}

export function readConnections(settings: Settings, gate: ReadingGate): CoreConnection[] {
  return readsAllowed(settings, gate) ? coreConnections(settings) : [];
}

export function hasQuotaReader(connection: Pick<CoreConnection, "id">, settings: Settings): boolean {
  return connection.id !== "claude" || liveClaudeAllowed(settings);
}

export function hasHistoryReader(connection: Pick<CoreConnection, "id" | "tokenMode">): boolean {
  return !connection.tokenMode && connection.id !== "cursor";
}

const sessionBusy = (snapshot: Snapshot | undefined) =>
  snapshot?.metrics.some((metric) => metric.label === "Session" && metric.usedPercent >= 75 && metric.usedPercent < 100) ??
  false;

// Claude's session window fills fast: read it every 30 s while it is at least
// three quarters used, every minute otherwise, and at the regular interval
// while the provider asks us to back off.
export function quotaInterval(id: CoreProviderId, value: QuotaValue | undefined, regular: number): number {
  if (id !== "claude" || value?.failure?.code === "rate_limited") return regular;
  return sessionBusy(value?.provider) ? 30_000 : 60_000;
}

export function quotaReader(connection: CoreConnection, interval: number): Reader<QuotaValue> {
  return {
    key: JSON.stringify([connection.id, connection.key, connection.directory]),
    connection: connection.key,
    interval: (value) => quotaInterval(connection.id, value, interval),
    async read(force) {
      const args: CommandArgs<"refresh_provider"> = {
        providerId: connection.id,
        configDirectory: connection.directory,
        forceRefresh: force,
      };
      if (connection.id === "claude") args.claudeLive = true;
      if (connection.tokenMode) args.tokenMode = true;
      try {
        const snapshot = await invokeLookup("refresh_provider", args);
        return { value: { provider: snapshot }, succeededAt: snapshot.fetchedAt };
      } catch (rejection) {
        const failure = toProviderError(rejection);
        const cached = failure.lastSnapshot ? { ...failure.lastSnapshot, cached: true } : undefined;
        return {
          value: { failure, ...(cached ? { provider: cached } : {}) },
          error: failure.message,
          ...(failure.retryAt !== undefined ? { retryAt: failure.retryAt } : {}),
          ...(cached?.fetchedAt !== undefined ? { succeededAt: cached.fetchedAt } : {}),
        };
      }
    },
  };
}

export function historyReader(connection: CoreConnection, interval: number, days: Settings["historyDays"]): Reader<UsageHistory> {
  return {
    key: JSON.stringify([connection.id, connection.key, connection.directory, days]),
    connection: connection.key,
    interval: () => interval,
    async read() {
      try {
        const history = await invokeLookup("read_usage_history", {
          providerId: connection.id,
          configDirectory: connection.directory,
          days,
        });
        return { value: history, succeededAt: history.scannedAt };
      } catch {
        return { error: historyReadFailedText };
      }
    },
  };
}

export interface CoreReaderSet {
  connections: CoreConnection[];
  quota: Map<string, Reader<QuotaValue>>;
  history: Map<string, Reader<UsageHistory>>;
}

export function buildCoreReaders(settings: Settings, gate: ReadingGate): CoreReaderSet {
  const interval = refreshIntervalMs(settings);
  const connections = readConnections(settings, gate);
  const quota = new Map<string, Reader<QuotaValue>>();
  const history = new Map<string, Reader<UsageHistory>>();
  for (const connection of connections) {
    if (hasQuotaReader(connection, settings)) quota.set(connection.key, quotaReader(connection, interval));
    if (hasHistoryReader(connection)) history.set(connection.key, historyReader(connection, interval, settings.historyDays));
  }
  return { connections, quota, history };
}

function buildCard(
  connection: CoreConnection,
  quota: ReaderState<QuotaValue> | undefined,
  history: ReaderState<UsageHistory> | undefined,
  hasQuota: boolean,
  hasHistory: boolean,
): CoreCard | undefined {
  const snapshot = quota?.value?.provider;
  const historyValue = history?.value;
  let base: Snapshot & { cached?: boolean };
  if (snapshot) base = snapshot;
  else if (historyValue && (!hasQuota || historyValue.available)) {
    base = { id: connection.id, name: "", plan: "Local history", color: "", initials: "", metrics: [], spendToday: null };
  } else return undefined;
  const failure = quota?.value?.failure;
  const card: CoreCard = {
    ...base,
    id: connection.id,
    name: coreProviderNames[connection.id],
    color: coreProviderColors[connection.id],
    cached: base.cached === true,
    historyOnly: snapshot ? false : !hasQuota,
    tokenOnly: connection.tokenMode,
    connectionKey: connection.key,
    quotaLoading: hasQuota && quota?.loading === true && !quota.value && !quota.error,
    historyLoading: hasHistory && (history === undefined || history.loading || history.finishedAt === undefined),
    ...(connection.label ? { accountLabel: connection.label } : {}),
    ...(historyValue ? { history: historyValue } : {}),
  };
  if (hasQuota) card.quotaState = failure ? failure.code : quota?.error ? "unavailable" : "live";
  if (hasQuota && failure?.kind) card.failureKind = failure.kind;
  if (quota?.retryAt !== undefined) card.retryAt = quota.retryAt;
  return card;
}

export function coreResults(
  set: CoreReaderSet,
  quotaEngine: ReaderEngine<QuotaValue>,
  historyEngine: ReaderEngine<UsageHistory>,
): CoreResult[] {
  return set.connections.map((connection) => {
    const quotaReaderOf = set.quota.get(connection.key);
    const historyReaderOf = set.history.get(connection.key);
    const quota = quotaReaderOf ? quotaEngine.get(quotaReaderOf) : undefined;
    const history = historyReaderOf ? historyEngine.get(historyReaderOf) : undefined;
    const quotaLoading = quota?.loading === true || (quotaReaderOf !== undefined && quota === undefined);
    const historyLoading = history?.loading === true || (historyReaderOf !== undefined && history === undefined);
    const error = [quota?.error, history?.error].filter(Boolean).join(" ");
    // Health times come from the quota reader when the connection has one.
    const primary = quotaReaderOf ? quota : history;
    const provider = buildCard(connection, quota, history, quotaReaderOf !== undefined, historyReaderOf !== undefined);
    return {
      id: connection.id,
      key: connection.key,
      ...(connection.label ? { label: connection.label } : {}),
      ...(provider ? { provider } : {}),
      ...(error ? { error } : {}),
      ...(quota?.value?.failure ? { quotaFailure: quota.value.failure } : {}),
      historyLoading,
      quotaLoading,
      loading: historyLoading || quotaLoading,
      ...(primary?.attemptedAt !== undefined ? { attemptedAt: primary.attemptedAt } : {}),
      ...(primary?.lastSuccessAt !== undefined ? { lastSuccessAt: primary.lastSuccessAt } : {}),
      ...(primary?.nextRefreshAt !== undefined ? { nextRefreshAt: primary.nextRefreshAt } : {}),
      hasQuotaReader: quotaReaderOf !== undefined,
    };
  });
}

export function coreUpdatedAt(results: readonly CoreResult[]): number | null {
  const successes = results.map((result) => result.lastSuccessAt).filter((at): at is number => at !== undefined);
  if (successes.length > 0) return Math.max(...successes);
  const scans = results.map((result) => result.provider?.history?.scannedAt).filter((at): at is number => at !== undefined);
  return scans.length > 0 ? Math.max(...scans) : null;
}
