// Records that cross the command boundary, as the page reads them.

// The page's version, shown in the footer and written into the files it exports.
export const appVersion = "0.1.5";
// Twelve hexadecimal digits fixed when the page is built.
export const buildId = __TESSALINE_BUILD_ID__;

export type CoreProviderId = "claude" | "codex" | "cursor";
export const coreProviderIds: readonly CoreProviderId[] = ["claude", "codex", "cursor"];

export interface Metric {
  label: string;
  usedPercent: number;
  resetAt: number | null;
  periodMinutes?: number;
}

export interface CodexCredits {
  hasCredits: boolean | null;
  unlimited: boolean | null;
  balance: number | null;
}

export interface CodexAccount {
  credits: CodexCredits | null;
  availableResets: number | null;
  includedUsageAllowed: boolean | null;
}

export interface ClaudeExtraUsage {
  spent: number | null;
  monthlyLimit: number | null;
  currency: string | null;
  decimalPlaces: number | null;
}

export interface Snapshot {
  id: string;
  name: string;
  plan: string;
  color: string;
  initials: string;
  spendToday: number | null;
  metrics: Metric[];
  fetchedAt?: number;
  codexAccount?: CodexAccount | null;
  claudeExtraUsage?: ClaudeExtraUsage | null;
}

export type ErrorCode = "rate_limited" | "sign_in_required" | "unavailable";

// What a failed read asks of the user. The core names its own failures ("cli_missing": its
// command-line tool is not installed, "sign_in": sign in again, "other"); "timed_out" is the
// page's own time limit on a lookup.
export type FailureKind = "cli_missing" | "sign_in" | "other" | "timed_out";
export const coreFailureKinds: readonly FailureKind[] = ["cli_missing", "sign_in", "other"];

export interface ProviderError {
  code: ErrorCode;
  // Absent on a record made without one; it then counts as "other".
  kind?: FailureKind;
  message: string;
  retryAt?: number;
  lastSnapshot?: Snapshot;
}

export interface HistoryDay {
  date: string;
  inputTokens: number;
  cachedInputTokens: number;
  cacheWriteTokens: number;
  outputTokens: number;
  totalTokens: number;
  unpricedTokens?: number;
  estimatedCostUsd: number | null;
  unpricedModels?: Record<string, number>;
}

export interface UsageHistory {
  rateTableDate?: string;
  periodDays?: number;
  available: boolean;
  partial: boolean;
  recordCount: number;
  scannedAt: number;
  today: string;
  coverageStart?: string | null;
  days: HistoryDay[];
  models: Array<{ name: string; totalTokens: number }>;
}

export interface Amount {
  label: string;
  value: number;
  currency: string | null;
  unit: string | null;
}

export interface AdditionalSnapshot {
  id: string;
  name: string;
  plan: string | null;
  metrics: Metric[];
  amounts: Amount[];
  fetchedAt: number;
  cached: boolean;
  notice: string | null;
  warning: boolean;
}

// One menu-bar reading, as the shell draws it.
export interface TrayStatus {
  provider: string;
  remaining?: number;
  value?: string;
  cached: boolean;
  demo: boolean;
  warning: boolean;
}

export interface TrayPayload {
  summary: string;
  status: TrayStatus | null;
  items?: TrayStatus[];
  more?: number;
}

export function isCoreProviderId(value: unknown): value is CoreProviderId {
  return value === "claude" || value === "codex" || value === "cursor";
}

// A JSON object: not null, not a list.
export function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// Labels shown or stored by the page carry no control characters.
export function hasControlCharacter(text: string): boolean {
  return /[\u0000-\u001f\u007f]/.test(text);
}

// What the desktop makes of the panel shortcut (panel_shortcut_desktop).
export interface PanelShortcutDesktop {
  // The desktop's own name of the keys it binds for the active shortcut ("Ctrl+Alt+T"), which
  // the user may have chosen in the desktop's settings; "" while the desktop asks the user to
  // choose them there; null when the shortcut's own keys are bound, or none is active.
  key: string | null;
  // Why no shortcut can be set on this desktop (an English text of the platform texts), or null.
  refusal: string | null;
  // Whether the active shortcut waits for the desktop to answer at all (at login its portal may
  // start late): nothing is bound yet, and the shell binds it once the desktop answers.
  waiting?: boolean;
}
