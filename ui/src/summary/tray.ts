import {
  type AdditionalSnapshot,
  type Amount,
  type CoreProviderId,
  isCoreProviderId,
  type Metric,
  type TrayPayload,
  type TrayStatus,
} from "../bridge/types";
import { findCatalogEntry, hasReadings } from "../catalog/catalog";
import { formatPercent } from "../i18n/format";
import { messages, translateNative } from "../i18n/language";
import {
  type ConnectionChoice,
  percentLeft,
  pickMetric,
  trayPinChoices,
  trayRemaining,
  visibleMetrics,
  visibleReadings,
} from "../readings/calculations";
import { type AdditionalResult, type CoreCard, coreProviderNames } from "../readings/types";
import { formatAmount } from "../scheduler/additional";
import type { CoreResult } from "../scheduler/core";
import { liveClaudeAllowed, refreshIntervalMs, type Settings } from "../settings/settings";

export interface TrayInputs {
  settings: Settings;
  now: number;
  // Displayed built-in records in provider order (sample cards in demo mode).
  records: readonly CoreCard[];
  coreResults: readonly CoreResult[];
  additional: readonly AdditionalResult[];
  // "overview", a built-in id, "additional:<id>", ...
  page: string;
  selectedRecord?: CoreCard;
  railCore: readonly CoreProviderId[];
  railAdditional: readonly string[];
}

export const summaryLimit = 1_024;
// The shell refuses longer menu-bar value texts and any control character.
export const trayValueLimit = 48;
const lockedPrefix = "Saved connection is locked.";

function cutCodePoints(text: string, limit: number): string {
  const points = [...text];
  return points.length > limit ? `${points.slice(0, limit - 1).join("")}…` : text;
}

export function trayValueText(text: string): string {
  return cutCodePoints(text.replace(/[\u0000-\u001f\u007f-\u009f]/g, ""), trayValueLimit);
}

const nearlyGone = (metric: Metric) => 100 - metric.usedPercent <= 25;

function limitText(name: string, label: string, usedPercent: number): string {
  return messages().panel.tray.limit(name, translateNative(label) ?? label, formatPercent(percentLeft(usedPercent)));
}

const cachedSuffix = (cached: boolean) => (cached ? messages().common.cachedSuffix : "");

function recordText(record: CoreCard, window: Metric): string {
  return limitText(record.name, window.label, window.usedPercent) + cachedSuffix(record.cached);
}

function additionalText(snapshot: AdditionalSnapshot, window?: Metric, amount?: Amount): string {
  let part: string;
  if (window) part = limitText("", window.label, window.usedPercent).trim();
  else if (amount) part = `${translateNative(amount.label)}: ${formatAmount(amount)}`;
  else part = messages().panel.tray.unavailable;
  return `${snapshot.name} · ${part}${cachedSuffix(snapshot.cached)}`;
}

function readsNothingShown(id: string): boolean {
  const kind = findCatalogEntry(id)?.readingKind;
  return kind !== undefined && kind !== "quota" && kind !== "amount";
}

interface AdditionalChoice {
  result: AdditionalResult;
  snapshot: AdditionalSnapshot;
  window?: Metric;
  amount?: Amount;
}

function additionalChoice(result: AdditionalResult, inputs: TrayInputs): AdditionalChoice | undefined {
  const snapshot = result.snapshot;
  if (!snapshot || !hasReadings(snapshot.id)) return undefined;
  const usable = visibleReadings(snapshot, inputs.now);
  const window = pickMetric(usable.metrics, inputs.settings.trayMetric);
  const amount = usable.amounts[0];
  if (!window && !amount) return undefined;
  return { result, snapshot, ...(window ? { window } : {}), ...(amount ? { amount } : {}) };
}

function stalenessTexts(
  reading: { cached: boolean; fetchedAt?: number; metrics: readonly Metric[] },
  now: number,
  interval: number,
): string[] {
  const w = messages().provider.warnings;
  const texts: string[] = [];
  if (reading.cached) texts.push(w.cached);
  const fetched = reading.fetchedAt;
  if (fetched !== undefined && now < fetched) texts.push(w.future);
  if (fetched !== undefined && now - fetched > 2 * interval) texts.push(w.outOfDate);
  for (const metric of reading.metrics) {
    if (metric.resetAt !== null && metric.resetAt <= now) texts.push(w.resetDue(translateNative(metric.label) ?? metric.label));
  }
  return texts;
}

interface Item {
  description: string;
  status: TrayStatus;
}

export function composeTray(inputs: TrayInputs): TrayPayload {
  const { settings, now, records } = inputs;
  const text = messages();
  const demo = settings.demo;
  const choice = settings.trayMetric ?? "session";
  const usable = (record: CoreCard) => visibleMetrics(record, now);
  const chosen = (record: CoreCard) => pickMetric(usable(record), choice);

  // 1. every provider's line
  const allLines = records.flatMap((record) => {
    const window = chosen(record);
    return window ? [recordText(record, window)] : [];
  });

  // 2. fallback
  const anyLoading = inputs.coreResults.some((result) => result.loading) || inputs.additional.some((result) => result.loading);
  let fallback: string;
  if (
    records.some((record) => record.historyOnly || record.history?.available === true) ||
    inputs.additional.some((result) => result.snapshot && readsNothingShown(result.snapshot.id))
  ) {
    fallback = text.panel.tray.recordedHistory;
  } else if (anyLoading) fallback = text.panel.tray.readingUsage;
  else if (inputs.railCore.length + inputs.railAdditional.length > 0) fallback = text.panel.tray.unavailable;
  else fallback = text.panel.tray.chooseProviders;

  // 3. primary built-in record
  const qualifies = (record: CoreCard | undefined) => record !== undefined && !record.historyOnly && usable(record).length > 0;
  const primaryRecord = qualifies(inputs.selectedRecord) ? inputs.selectedRecord : records.find(qualifies);
  const primaryWindow = primaryRecord ? chosen(primaryRecord) : undefined;

  // 4. primary additional snapshot
  const pageAdditional = inputs.page.startsWith("additional:") ? inputs.page.slice(11) : undefined;
  const pageResult = inputs.additional.find((result) => result.id === pageAdditional);
  const candidates = [
    ...(pageResult ? [pageResult] : []),
    ...(primaryRecord ? [] : inputs.additional.filter((result) => result !== pageResult)),
  ];
  let primaryAdditional: AdditionalChoice | undefined;
  for (const result of candidates) {
    primaryAdditional = additionalChoice(result, inputs);
    if (primaryAdditional) break;
  }

  // 5. shown reading and the render's warning flag
  const shownWindow = primaryAdditional ? primaryAdditional.window : primaryWindow;
  const renderWarning = !demo && shownWindow !== undefined && nearlyGone(shownWindow);

  // 6. loading provider
  let loadingProvider: string | undefined;
  if (!primaryWindow && !primaryAdditional && !demo) {
    const loadingCore = inputs.railCore.filter(
      (id) =>
        (id !== "claude" || liveClaudeAllowed(settings)) &&
        inputs.coreResults.some((result) => result.id === id && result.hasQuotaReader && result.quotaLoading),
    );
    const loadingAdditional = inputs.railAdditional.filter(
      (id) => hasReadings(id) && inputs.additional.some((result) => result.id === id && result.loading),
    );
    const loading: string[] = [...loadingCore, ...loadingAdditional];
    const pageProvider = pageAdditional ?? inputs.page;
    loadingProvider =
      (settings.trayProviders ?? 1) === 1 && loading.includes(pageProvider) ? pageProvider : loading[0];
  }

  // 7. pinned reading
  const pin = !demo ? settings.trayPin : undefined;
  let pinned: { item: Item; record?: CoreCard } | undefined;
  if (pin) {
    const pinChoice: ConnectionChoice | undefined = trayPinChoices(settings).find(
      (c) => c.provider === pin.provider && c.connection === pin.connection,
    );
    const { windows, cached, record } = pinnedWindows(pin, pinChoice !== undefined, records, inputs.additional, now);
    const window = pin.metric !== undefined ? windows.find((metric) => metric.label === pin.metric) : pickMetric(windows, choice);
    const name =
      pinChoice?.name ??
      findCatalogEntry(pin.provider)?.name ??
      (isCoreProviderId(pin.provider) ? coreProviderNames[pin.provider] : pin.provider);
    const description = window
      ? limitText(name, window.label, window.usedPercent) + cachedSuffix(cached)
      : [name, pin.metric !== undefined ? translateNative(pin.metric) : undefined, text.panel.tray.unavailable]
          .filter(Boolean)
          .join(" · ") + cachedSuffix(cached);
    pinned = {
      record,
      item: {
        description,
        status: {
          provider: pin.provider,
          ...(window ? { remaining: trayRemaining(window.usedPercent) } : { value: "—" }),
          cached,
          demo: false,
          warning: window !== undefined && nearlyGone(window),
        },
      },
    };
  }

  // 8. items
  const count = settings.trayProviders ?? 1;
  let items: Item[] | undefined;
  let more: number | undefined;
  if (count > 1) {
    const listed = new Set<string>();
    const list: Item[] = [];
    for (const record of records) {
      if (record.historyOnly || listed.has(record.id)) continue;
      listed.add(record.id);
      const window = chosen(record);
      if (!window) continue;
      list.push({
        description: recordText(record, window),
        status: {
          provider: record.id,
          remaining: trayRemaining(window.usedPercent),
          cached: record.cached,
          demo,
          warning: !demo && nearlyGone(window),
        },
      });
    }
    for (const result of inputs.additional) {
      const snapshot = result.snapshot;
      if (!snapshot || !hasReadings(snapshot.id) || listed.has(snapshot.id)) continue;
      listed.add(snapshot.id);
      const usableReadings = visibleReadings(snapshot, now);
      const window = pickMetric(usableReadings.metrics, choice);
      const amount = usableReadings.amounts[0];
      if (window) {
        list.push({
          description: additionalText(snapshot, window),
          status: {
            provider: snapshot.id,
            remaining: trayRemaining(window.usedPercent),
            cached: snapshot.cached,
            demo: false,
            warning: nearlyGone(window),
          },
        });
      } else if (amount) {
        list.push({
          description: additionalText(snapshot, undefined, amount),
          status: { provider: snapshot.id, value: trayValueText(formatAmount(amount)), cached: snapshot.cached, demo: false, warning: false },
        });
      }
    }
    const ordered = pinned ? [pinned.item, ...list.filter((item) => item.status.provider !== pin!.provider)] : list;
    items = ordered.slice(0, count);
    more = ordered.length - items.length;
  }

  // 9. single description
  let single: string;
  if (pinned) single = pinned.item.description;
  else if (loadingProvider) single = text.panel.tray.readingUsage;
  else if (primaryAdditional) single = additionalText(primaryAdditional.snapshot, primaryAdditional.window, primaryAdditional.amount);
  else if (primaryRecord && primaryWindow) single = recordText(primaryRecord, primaryWindow);
  else single = fallback;

  // 10. warnings
  const warnings: string[] = [];
  if (!demo) {
    const w = text.provider.warnings;
    const interval = refreshIntervalMs(settings);
    const add = (name: string, entry: string) => {
      const line = w.named(name, entry);
      if (!warnings.includes(line)) warnings.push(line);
    };
    const exhausted = (name: string, metrics: readonly Metric[]) => {
      for (const metric of metrics) if (metric.usedPercent >= 100) add(name, w.exhausted(translateNative(metric.label) ?? metric.label));
    };
    for (const result of inputs.coreResults) {
      const name = coreProviderNames[result.id];
      if (result.error) {
        if (result.error.startsWith(lockedPrefix)) add(name, w.unlock);
        else add(name, result.quotaFailure ? w.usageFailed : w.historyFailed);
      }
      if (result.provider) exhausted(name, usable(result.provider));
    }
    for (const result of inputs.additional) {
      const name = result.snapshot?.name ?? result.label;
      if (result.error) add(name, result.error.startsWith(lockedPrefix) ? w.unlock : w.usageFailed);
      if (!result.snapshot) continue;
      for (const entry of stalenessTexts(result.snapshot, now, interval)) add(name, entry);
      if (result.snapshot.warning) add(name, w.providerWarning);
      exhausted(name, visibleReadings(result.snapshot, now).metrics);
    }
    const stale = pin ? pinned?.record : primaryRecord;
    if (stale) for (const entry of stalenessTexts(stale, now, interval)) add(stale.name, entry);
  }

  // 11. summary
  const primaryTexts = items ? items.map((item) => item.description) : [single];
  const parts: string[] = [];
  const push = (part: string) => {
    if (!parts.includes(part)) parts.push(part);
  };
  primaryTexts.forEach(push);
  if (warnings.length > 0) push(warnings.join("; "));
  allLines.forEach(push);
  const summary = cutCodePoints((demo ? text.panel.tray.demoPrefix : "") + parts.join(" · "), summaryLimit);

  // 12. status
  let status: TrayStatus | null = null;
  if (pinned) status = pinned.item.status;
  else if (primaryAdditional) {
    status = {
      provider: primaryAdditional.snapshot.id,
      ...(primaryAdditional.window
        ? { remaining: trayRemaining(primaryAdditional.window.usedPercent) }
        : { value: trayValueText(formatAmount(primaryAdditional.amount!)) }),
      cached: primaryAdditional.snapshot.cached,
      demo: false,
      warning: renderWarning,
    };
  } else if (primaryRecord && primaryWindow) {
    status = {
      provider: primaryRecord.id,
      remaining: trayRemaining(primaryWindow.usedPercent),
      cached: primaryRecord.cached,
      demo,
      warning: renderWarning,
    };
  } else if (loadingProvider) {
    status = { provider: loadingProvider, value: "…", cached: false, demo: false, warning: false };
  }

  const payload: TrayPayload = { summary, status };
  if (count > 1) {
    payload.items = items!.map((item) => item.status);
    payload.more = more!;
  }
  return payload;
}

// The windows a pinned reading offers now: a built-in pin's displayed record (none while it is
// history only) or an additional provider's snapshot, without windows whose reset has passed.
export function pinnedWindows(
  pin: { provider: string; connection: string },
  pinnable: boolean,
  records: readonly CoreCard[],
  additional: readonly AdditionalResult[],
  now: number,
): { windows: Metric[]; cached: boolean; record?: CoreCard } {
  let windows: Metric[] = [];
  let cached = false;
  let record: CoreCard | undefined;
  if (pinnable && pin.connection.startsWith("additional:")) {
    const snapshot = additional.find((result) => result.id === pin.provider)?.snapshot;
    if (snapshot) {
      windows = visibleReadings(snapshot, now).metrics;
      cached = snapshot.cached;
    }
  } else if (pinnable) {
    record = records.find((r) => r.id === pin.provider && r.connectionKey === pin.connection);
    if (record && !record.historyOnly) {
      windows = visibleMetrics(record, now);
      cached = record.cached;
    }
  }
  windows = windows.filter((metric) => metric.resetAt === null || metric.resetAt > now);
  return { windows, cached, ...(record ? { record } : {}) };
}
