import type { LookupRecord } from "../bridge/bridge";
import { appVersion, buildId } from "../bridge/types";
import { findCatalogEntry } from "../catalog/catalog";
import type { AdditionalResult } from "../readings/types";
import type { CoreResult } from "../scheduler/core";
import type { Settings } from "../settings/settings";

// The support report: states, counts and ages only. Nothing personal goes in: no
// credential, account label, folder, raw answer, quota value, token total or balance.

export const diagnosticsScope =
  "Local status and the last 20 frontend lookup attempts. No credentials, account labels, local paths, raw responses, quota values, token totals or balances.";
export const diagnosticsTimingScope =
  "Elapsed frontend lookup time, including waiting. A native reader may continue after a frontend timeout. No native HTTP or process timing is inferred.";

export type Age = number | "future" | null;

export interface CoreDiagnostics {
  provider: string;
  pending: boolean;
  historyPending: boolean;
  quotaState: string;
  cached: boolean;
  ageSeconds: Age;
  quotaWindows: number;
  expiredWindows: number;
  history: { available: boolean; partial: boolean; days: number } | null;
}

export interface AdditionalDiagnostics {
  provider: string;
  source: string;
  pending: boolean;
  failed: boolean;
  cached: boolean;
  warning: boolean;
  ageSeconds: Age;
  quotaWindows: number;
  reportedAmountFields: number;
}

export interface DiagnosticsReport {
  kind: "TessalineDiagnostics";
  formatVersion: 1;
  appVersion: string;
  buildId: string;
  generatedAt: string;
  runtime: "native" | "web-preview";
  platform: string;
  scope: string;
  timingScope: string;
  settings: { refreshMinutes: number; historyDays: number; demo: boolean };
  core: CoreDiagnostics[];
  additional: AdditionalDiagnostics[];
  lookups: LookupRecord[];
}

export interface DiagnosticsInputs {
  settings: Pick<Settings, "refreshMinutes" | "historyDays" | "demo">;
  core: readonly CoreResult[];
  additional: readonly AdditionalResult[];
  lookups: readonly LookupRecord[];
  native: boolean;
  userAgent: string;
}

// Whole seconds since a reading was taken; "future" for a reading stamped after `now`.
export function ageSeconds(fetchedAt: unknown, now: number): Age {
  if (typeof fetchedAt !== "number" || !Number.isFinite(fetchedAt)) return null;
  if (fetchedAt > now) return "future";
  return Math.floor((now - fetchedAt) / 1000);
}

// The desktop this page runs on, as support needs to know it.
export function diagnosticsPlatform(userAgent: string): string {
  const agent = userAgent.toLowerCase();
  if (agent.includes("mac")) return "macOS";
  if (agent.includes("windows")) return "Windows";
  if (agent.includes("linux")) return "linux";
  return "other";
}

function coreEntry(result: CoreResult, now: number): CoreDiagnostics {
  const card = result.provider;
  const windows = card?.metrics ?? [];
  const history = card?.history;
  return {
    provider: result.id,
    pending: result.loading,
    historyPending: result.historyLoading,
    quotaState: result.quotaFailure?.code ?? card?.quotaState ?? "unavailable",
    cached: card?.cached === true,
    ageSeconds: ageSeconds(card?.fetchedAt, now),
    quotaWindows: windows.length,
    expiredWindows: windows.filter((metric) => metric.resetAt !== null && metric.resetAt !== undefined && metric.resetAt <= now).length,
    history: history ? { available: history.available, partial: history.partial, days: history.days.length } : null,
  };
}

function additionalEntry(result: AdditionalResult, now: number): AdditionalDiagnostics {
  const entry = findCatalogEntry(result.id);
  const snapshot = result.snapshot;
  return {
    provider: entry ? result.id : "unknown",
    source: entry?.source ?? "unknown",
    pending: result.loading,
    failed: result.error !== undefined,
    cached: snapshot?.cached === true,
    warning: snapshot?.warning === true,
    ageSeconds: ageSeconds(snapshot?.fetchedAt, now),
    quotaWindows: snapshot?.metrics.length ?? 0,
    reportedAmountFields: snapshot?.amounts.length ?? 0,
  };
}

// One `now` serves the report's time and every age and expiry in it.
export function buildDiagnosticsReport(inputs: DiagnosticsInputs, now: number): DiagnosticsReport {
  return {
    kind: "TessalineDiagnostics",
    formatVersion: 1,
    appVersion,
    buildId,
    generatedAt: new Date(now).toISOString(),
    runtime: inputs.native ? "native" : "web-preview",
    platform: diagnosticsPlatform(inputs.userAgent),
    scope: diagnosticsScope,
    timingScope: diagnosticsTimingScope,
    settings: {
      refreshMinutes: inputs.settings.refreshMinutes,
      historyDays: inputs.settings.historyDays,
      demo: inputs.settings.demo,
    },
    core: inputs.core.map((result) => coreEntry(result, now)),
    additional: inputs.additional.map((result) => additionalEntry(result, now)),
    lookups: inputs.lookups.map(({ command, provider, startedAt, durationMs, outcome }) => ({
      command,
      provider,
      startedAt,
      durationMs,
      outcome,
    })),
  };
}

// The text that is both previewed and saved.
export function diagnosticsText(report: DiagnosticsReport): string {
  return JSON.stringify(report, null, 2);
}
