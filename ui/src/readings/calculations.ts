import type { AdditionalSnapshot, CoreProviderId, Metric } from "../bridge/types";
import { findCatalogEntry, isQuotaProvider } from "../catalog/catalog";
import { accountTokenLabel, coreConnections, defaultProfileLabel } from "../connections/connections";
import { resetDuration } from "../i18n/durations";
import { formatDateTime, type TimeFormat } from "../i18n/format";
import { messages } from "../i18n/language";
import { liveClaudeAllowed, type Settings } from "../settings/settings";
import { isFresh } from "./fresh";
import { type CoreCard, coreProviderNames } from "./types";

const day = 86_400_000;
// A cached window without a reset time is shown for five minutes after the reading.
const unknownResetGrace = 300_001;

export function visibleMetrics(card: Pick<CoreCard, "cached" | "fetchedAt" | "metrics">, now: number): Metric[] {
  if (!card.cached) return card.metrics;
  const fetched = card.fetchedAt ?? 0;
  if (now < fetched || now - fetched > day) return [];
  return card.metrics.filter((metric) => (metric.resetAt ?? fetched + unknownResetGrace) > now);
}

export function cachedReadingExpiry(snapshot: Pick<AdditionalSnapshot, "id" | "fetchedAt">): number {
  const life = snapshot.id === "kiro" ? 900_000 : snapshot.id === "jetbrains" ? day : 300_000;
  return snapshot.fetchedAt + life + 1;
}

export function visibleReadings(snapshot: AdditionalSnapshot, now: number): Pick<AdditionalSnapshot, "metrics" | "amounts"> {
  if (!snapshot.cached) return { metrics: snapshot.metrics, amounts: snapshot.amounts };
  if (snapshot.fetchedAt > now || now >= cachedReadingExpiry(snapshot)) return { metrics: [], amounts: [] };
  return {
    metrics: snapshot.metrics.filter((metric) => metric.resetAt === null || metric.resetAt > now),
    amounts: snapshot.amounts,
  };
}

export function percentLeft(usedPercent: number): number {
  return Math.min(100, Math.max(0, 100 - usedPercent));
}

// The menu bar never shows 0 for an allowance that is not quite gone, nor 100
// for one that has been touched.
export function trayRemaining(usedPercent: number): number {
  const left = percentLeft(usedPercent);
  if (left === 0 || left === 100) return left;
  return Math.min(99, Math.max(1, Math.round(left)));
}

export type MetricChoice = "session" | "weekly" | "lowest";

export function pickMetric(metrics: readonly Metric[], choice: MetricChoice = "session"): Metric | undefined {
  if (metrics.length === 0) return undefined;
  let found: Metric | undefined;
  if (choice === "lowest") {
    found = metrics.reduce((worst, metric) => (metric.usedPercent > worst.usedPercent ? metric : worst), metrics[0]);
  } else if (choice === "weekly") {
    found = metrics.find((metric) => metric.label.toLowerCase().includes("weekly"));
  } else {
    found = metrics.find((metric) => metric.label === "Session");
  }
  return found ?? metrics[0];
}

export interface PaceProjection {
  elapsedPercent: number;
  projected: number;
  spare: number;
}

export function paceProjection(metric: Metric, now: number): PaceProjection | undefined {
  const period = metric.periodMinutes;
  if (metric.resetAt === null || metric.resetAt === undefined) return undefined;
  if (period === undefined || !Number.isFinite(period) || period <= 0 || period > 525_600) return undefined;
  const length = period * 60_000;
  const elapsed = now - (metric.resetAt - length);
  if (elapsed < 60_000 || elapsed >= length) return undefined;
  if (!Number.isFinite(metric.usedPercent) || metric.usedPercent < 0) return undefined;
  const elapsedPercent = (elapsed / length) * 100;
  if (elapsedPercent < 5) return undefined;
  const projected = (metric.usedPercent / elapsedPercent) * 100;
  if (!Number.isFinite(projected)) return undefined;
  return { elapsedPercent, projected, spare: 100 - projected };
}

export function resetText(
  metric: Pick<Metric, "resetAt">,
  now: number,
  settings: { resetStyle?: Settings["resetStyle"]; timeFormat?: TimeFormat },
): string {
  const reset = messages().common.reset;
  if (metric.resetAt === null || metric.resetAt === undefined) return reset.unavailable;
  if (metric.resetAt <= now) return reset.dueRefresh;
  if (settings.resetStyle === "absolute") return reset.at(formatDateTime(metric.resetAt, settings.timeFormat));
  return reset.in(resetDuration(metric.resetAt, now));
}

const codexPlans: Record<string, string> = {
  free: "Free",
  go: "Go",
  plus: "Plus",
  pro: "Pro",
  prolite: "Pro 5x",
  promax: "Pro Max",
  team: "Team",
  business: "Business",
  self_serve_business_prolite: "Business Premium",
  enterprise: "Enterprise",
  edu: "Edu",
};

export function planDisplayName(card: Pick<CoreCard, "id" | "plan">): string {
  if (card.id !== "codex") return card.plan;
  const code = card.plan.toLowerCase();
  if (code === "unknown") return messages().common.subscriptionPlan;
  return codexPlans[code] ?? card.plan.replaceAll("_", " ");
}

export function accountLabelText(label: string | undefined): string | undefined {
  if (label === accountTokenLabel) return messages().connections.accountTokenLabel;
  if (label === defaultProfileLabel) return messages().panel.defaultProfile;
  return label;
}

// A built-in connection as lists name it: the provider, then its account when it has one.
export function coreConnectionName(id: CoreProviderId, label: string | undefined): string {
  const account = accountLabelText(label);
  return account ? `${coreProviderNames[id]} · ${account}` : coreProviderNames[id];
}

export interface ConnectionChoice {
  provider: string;
  view: string;
  connection: string;
  name: string;
}

export function trayPinChoices(settings: Settings): ConnectionChoice[] {
  const choices: ConnectionChoice[] = [];
  const claudeAllowed = liveClaudeAllowed(settings);
  for (const connection of coreConnections(settings)) {
    if (connection.id === "claude" && !claudeAllowed) continue;
    choices.push({
      provider: connection.id,
      view: connection.id,
      connection: connection.key,
      name: coreConnectionName(connection.id, connection.label),
    });
  }
  for (const connection of settings.additionalConnections ?? []) {
    const entry = findCatalogEntry(connection.id);
    if (!entry || !connection.enabled || !isQuotaProvider(connection.id)) continue;
    choices.push({
      provider: connection.id,
      view: `additional:${connection.id}`,
      connection: `additional:${connection.id}`,
      name: connection.label !== entry.name ? `${entry.name} · ${connection.label}` : entry.name,
    });
  }
  return choices;
}

// Claude's extra usage is shown from a live reading of the last five minutes only.
export function extraUsageVisible(card: Pick<CoreCard, "cached" | "historyOnly" | "fetchedAt">, now: number): boolean {
  return !card.cached && !card.historyOnly && isFresh(card.fetchedAt, now, 300_000);
}
