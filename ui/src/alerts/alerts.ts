import type { Metric } from "../bridge/types";
import { findCatalogEntry, isAlertableQuotaProvider } from "../catalog/catalog";
import { formatNumber } from "../i18n/format";
import { messages, translateNative } from "../i18n/language";
import { accountLabelText } from "../readings/calculations";
import { freshnessWindowMs, isFresh } from "../readings/fresh";
import { type AdditionalResult, type CoreCard, coreProviderNames } from "../readings/types";
import type { Settings, UsageAlert } from "../settings/settings";

export const dismissalsKey = "tessaline.alert-dismissals.v1";
const maxDismissals = 100;

export interface Alert {
  key: string;
  message: string;
}

interface AlertReading {
  id: string;
  name: string;
  connection: string;
  accountLabel?: string;
  cached: boolean;
  historyOnly: boolean;
  quotaState?: string;
  fetchedAt?: number;
  metrics: Metric[];
}

function additionalReadings(results: readonly AdditionalResult[]): AlertReading[] {
  return results.flatMap((result) => {
    const snapshot = result.snapshot;
    if (!snapshot || result.error || snapshot.warning || !isAlertableQuotaProvider(result.id)) return [];
    return [
      {
        id: result.id,
        name: snapshot.name,
        connection: `additional:${result.id}`,
        ...(result.label !== snapshot.name ? { accountLabel: result.label } : {}),
        cached: snapshot.cached,
        historyOnly: false,
        quotaState: "live",
        fetchedAt: snapshot.fetchedAt,
        metrics: snapshot.metrics,
      },
    ];
  });
}

// Whether an enabled rule watches this connection: every connection of its provider, or
// the one it names.
export function ruleCovers(rule: UsageAlert, providerId: string, connection: string): boolean {
  return rule.enabled && rule.providerId === providerId && (rule.connection === undefined || rule.connection === connection);
}

// The alerts due now: a live, fresh window of a rule's provider (and
// connection) that is at least the rule's threshold used and has not reset.
export function evaluateAlerts(
  rules: readonly UsageAlert[],
  cards: readonly CoreCard[],
  now: number,
  demo: boolean,
  refreshMinutes: Settings["refreshMinutes"] = 5,
  additionalResults: readonly AdditionalResult[] = [],
): Alert[] {
  if (demo) return [];
  const readings: AlertReading[] = [
    ...cards.map((card) => ({ ...card, connection: card.connectionKey || card.id })),
    ...additionalReadings(additionalResults),
  ];
  const freshFor = freshnessWindowMs({ refreshMinutes });
  const alerts: Alert[] = [];
  for (const rule of rules) {
    for (const reading of readings) {
      if (!ruleCovers(rule, reading.id, reading.connection)) continue;
      if (reading.cached || reading.historyOnly) continue;
      if (reading.quotaState !== undefined && reading.quotaState !== "live") continue;
      if (!isFresh(reading.fetchedAt, now, freshFor)) continue;
      const account = accountLabelText(reading.accountLabel);
      const name = account ? `${reading.name} · ${account}` : reading.name;
      for (const metric of reading.metrics) {
        if (!Number.isFinite(metric.usedPercent) || metric.usedPercent < rule.threshold) continue;
        if (metric.resetAt !== null && !(metric.resetAt > now)) continue;
        const cycle = metric.resetAt === null ? "unknown" : String(Math.round(metric.resetAt / 60_000));
        alerts.push({
          key: `${rule.key}:${reading.connection}:${metric.label}:${cycle}`,
          message: messages().settings.alerts.message(
            name,
            translateNative(metric.label) ?? metric.label,
            formatNumber(metric.usedPercent, { maximumFractionDigits: 1 }),
            formatNumber(rule.threshold),
          ),
        });
      }
    }
  }
  return alerts;
}

export function readDismissals(storage: Storage | undefined = globalThis.localStorage): string[] {
  try {
    const value: unknown = JSON.parse(storage?.getItem(dismissalsKey) ?? "[]");
    if (!Array.isArray(value)) return [];
    return value.filter((key): key is string => typeof key === "string").slice(-maxDismissals);
  } catch {
    return [];
  }
}

// The list after dismissing `key`: moved to the end, the oldest beyond 100 gone.
export function withDismissal(list: readonly string[], key: string): string[] {
  return [...list.filter((item) => item !== key), key].slice(-maxDismissals);
}

// Stores the dismissal and answers the new list; a refused write is ignored, so
// the dismissal then lasts until the page reloads.
export function dismissAlert(
  key: string,
  current: readonly string[] = readDismissals(),
  storage: Storage | undefined = globalThis.localStorage,
): string[] {
  const list = withDismissal(current, key);
  try {
    storage?.setItem(dismissalsKey, JSON.stringify(list));
  } catch {
    // ignored on purpose
  }
  return list;
}

// ---- the rule editor's choices ------------------------------------------------

export interface RuleChoice {
  value: string;
  providerId: string;
  connection?: string;
  name: string;
}

export interface ChoiceSource {
  provider: string;
  connection: string;
  name: string;
}

// Whole providers first, then the single connections worth telling apart.
export function ruleChoices(settings: Settings, claudeAllowed: boolean, connections: readonly ChoiceSource[]): RuleChoice[] {
  const ids = claudeAllowed ? (["claude", "codex", "cursor"] as const) : (["codex", "cursor"] as const);
  const whole: RuleChoice[] = ids.map((id) => ({ value: id, providerId: id, name: coreProviderNames[id] }));
  const single = connections.filter((choice) => {
    if (choice.connection.startsWith("additional:")) return isAlertableQuotaProvider(choice.provider);
    return choice.connection !== choice.provider || settings.profiles.some((p) => p.providerId === choice.provider);
  });
  return [
    ...whole,
    ...single.map((choice) => ({
      value: JSON.stringify([choice.provider, choice.connection]),
      providerId: choice.provider,
      connection: choice.connection,
      name: choice.name,
    })),
  ];
}

export function ruleName(rule: UsageAlert, choices: readonly RuleChoice[], settings: Settings): string {
  const match = choices.find((choice) => choice.providerId === rule.providerId && choice.connection === rule.connection);
  if (match) return match.name;
  const base =
    findCatalogEntry(rule.providerId)?.name ?? (coreProviderNames as Record<string, string>)[rule.providerId] ?? rule.providerId;
  const profile = settings.profiles.find((p) => p.key === rule.connection);
  return profile ? `${base} · ${profile.label}` : base;
}
