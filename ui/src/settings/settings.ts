import { type CoreProviderId, coreProviderIds, hasControlCharacter, isCoreProviderId, isRecord } from "../bridge/types";
import { findCatalogEntry, providerCatalog } from "../catalog/catalog";
import { isLanguageId, type LanguageSetting } from "../i18n/language";

export const currentConsentVersion = "1.1-providers-7";
const earlierConsentVersion = "1.1-providers-6";
export const settingsKey = "tessaline.settings.v2";
export const earlierSettingsKey = "tessaline.settings.v1";

export type Theme = "dark" | "light" | "system";
export type TrayMetric = "session" | "weekly" | "lowest";

export interface LocalProfile {
  key: string;
  providerId: CoreProviderId;
  label: string;
  directory: string;
  paused: boolean;
  [extra: string]: unknown;
}

export interface AdditionalConnection {
  id: string;
  label: string;
  consentVersion: 1;
  enabled: boolean;
}

export interface PendingCredentialWrite {
  id: string;
  generation: string;
  label?: string;
}

export interface NotificationSettings {
  enabled: boolean;
  low: boolean;
  thresholds: boolean;
  pace: boolean;
  resetMinutes: 0 | 10 | 60 | 720 | 1440;
}

export interface UsageAlert {
  key: string;
  providerId: string;
  connection?: string;
  threshold: number;
  enabled: boolean;
}

export interface TrayPin {
  provider: string;
  connection: string;
  metric?: string;
}

export interface Settings {
  theme: Theme;
  demo: boolean;
  remaining: boolean;
  refreshMinutes: 1 | 5 | 15 | 30 | 60;
  enabled: CoreProviderId[];
  liveProviders: CoreProviderId[];
  tokenProviders: Array<"codex" | "cursor">;
  ignoredLocalProviders: CoreProviderId[];
  pendingCredentialWrites?: PendingCredentialWrite[];
  pendingCredentialRemovals?: string[];
  resetStyle: "absolute" | "relative";
  timeFormat: "auto" | "12" | "24";
  historyDays: 30 | 90 | 365;
  legalVersion: string;
  claudeLive?: boolean;
  additionalConnections?: AdditionalConnection[];
  notifications?: NotificationSettings;
  panelShortcut?: string;
  pacing?: boolean;
  compactOverview?: boolean;
  expandedCards?: string[];
  additionalProviderOrder?: string[];
  trayPin?: TrayPin;
  trayMetric?: TrayMetric;
  trayProviders?: 1 | 3 | 5;
  language?: LanguageSetting;
  profiles: LocalProfile[];
  alerts: UsageAlert[];
  providerOrder: CoreProviderId[];
}

export const defaultSettings: Readonly<Settings> = Object.freeze({
  theme: "system",
  demo: false,
  remaining: true,
  refreshMinutes: 5,
  enabled: ["claude", "codex", "cursor"],
  liveProviders: [],
  tokenProviders: [],
  ignoredLocalProviders: [],
  resetStyle: "relative",
  timeFormat: "auto",
  providerOrder: ["claude", "codex", "cursor"],
  historyDays: 30,
  profiles: [],
  alerts: [],
  legalVersion: "",
}) as Settings;

export function copyDefaults(): Settings {
  return structuredClone(defaultSettings) as Settings;
}

// ---- consent ----------------------------------------------------------------

export function hasConsent(settings: Pick<Settings, "legalVersion">): boolean {
  return settings.legalVersion === currentConsentVersion || settings.legalVersion === earlierConsentVersion;
}

export function liveClaudeAllowed(settings: Pick<Settings, "legalVersion" | "claudeLive">): boolean {
  return settings.legalVersion === currentConsentVersion && settings.claudeLive === true;
}

// ---- repair -----------------------------------------------------------------

const keyPattern = /^[A-Za-z0-9_-]{1,80}$/;
const connectionPattern = /^[A-Za-z0-9_:-]{1,100}$/;
const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const shortcutPattern = /^CommandOrControl\+(Shift|Alt)\+[A-Z]$/;

function coreIds(value: unknown, fallback: CoreProviderId[]): CoreProviderId[] {
  if (!Array.isArray(value)) return [...fallback];
  return coreProviderIds.filter((id) => value.includes(id));
}

function cleanLabel(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const label = value.trim();
  if (label.length === 0 || label.length > 60 || hasControlCharacter(label)) return undefined;
  return label;
}

function oneOf<T>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function isConnectionId(value: unknown): value is string {
  if (value === "codex" || value === "cursor") return true;
  return typeof value === "string" && value.startsWith("external-") && findCatalogEntry(value.slice(9)) !== undefined;
}

function profiles(value: unknown): LocalProfile[] {
  if (!Array.isArray(value)) return [];
  const kept: LocalProfile[] = [];
  for (const item of value) {
    if (kept.length === 12) break;
    if (!isRecord(item)) continue;
    const { key, providerId, label, directory } = item;
    if (typeof key !== "string" || !keyPattern.test(key) || kept.some((p) => p.key === key)) continue;
    if (!isCoreProviderId(providerId)) continue;
    if (typeof label !== "string" || label.trim().length === 0 || label.length > 60) continue;
    if (typeof directory !== "string" || directory.trim().length === 0 || directory.length > 1024) continue;
    kept.push({ ...item, key, providerId, label, directory, paused: item.paused === true });
  }
  return kept;
}

function additionalConnections(value: unknown): AdditionalConnection[] {
  if (!Array.isArray(value)) return [];
  const kept: AdditionalConnection[] = [];
  for (const item of value) {
    if (kept.length === 64) break;
    if (!isRecord(item) || typeof item.id !== "string" || !findCatalogEntry(item.id)) continue;
    const label = cleanLabel(item.label);
    if (!label || item.consentVersion !== 1 || kept.some((c) => c.id === item.id)) continue;
    kept.push({ id: item.id, label, consentVersion: 1, enabled: item.enabled !== false });
  }
  return kept;
}

function pendingWrites(value: unknown): PendingCredentialWrite[] {
  if (!Array.isArray(value)) return [];
  const kept: PendingCredentialWrite[] = [];
  for (const item of value) {
    if (!isRecord(item) || typeof item.id !== "string" || kept.some((w) => w.id === item.id)) continue;
    if (typeof item.generation !== "string" || !uuidPattern.test(item.generation)) continue;
    if (item.id === "codex" || item.id === "cursor") {
      kept.push({ id: item.id, generation: item.generation });
      continue;
    }
    const entry = item.id.startsWith("external-") ? findCatalogEntry(item.id.slice(9)) : undefined;
    const label = cleanLabel(item.label);
    if (entry?.source === "api" && label) kept.push({ id: item.id, generation: item.generation, label });
  }
  return kept;
}

function notifications(value: unknown): NotificationSettings {
  const stored = isRecord(value) ? value : {};
  return {
    enabled: stored.enabled === true,
    low: stored.low !== false,
    thresholds: stored.thresholds !== false,
    pace: stored.pace === true,
    resetMinutes: oneOf(stored.resetMinutes, [10, 60, 720, 1440] as const, 0),
  };
}

// The notification choices of settings that never had any.
export const defaultNotificationSettings: Readonly<NotificationSettings> = Object.freeze(notifications(undefined));

export const maxAlertRules = 12;

// A usage alert rule's threshold: a percentage from 1 to 100.
export function isAlertThreshold(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value >= 1 && value <= 100;
}

function alerts(value: unknown, claudeLive: boolean): UsageAlert[] {
  if (!Array.isArray(value)) return [];
  const kept: UsageAlert[] = [];
  for (const item of value) {
    if (kept.length === maxAlertRules) break;
    if (!isRecord(item)) continue;
    const { key, providerId, connection, threshold, enabled } = item;
    if (typeof key !== "string" || !keyPattern.test(key) || kept.some((a) => a.key === key)) continue;
    if (typeof providerId !== "string") continue;
    const entry = findCatalogEntry(providerId);
    const builtIn = isCoreProviderId(providerId) && (providerId !== "claude" || claudeLive);
    if (!builtIn && !(entry?.readingKind === "quota" && entry.source !== "local")) continue;
    if (connection !== undefined && (typeof connection !== "string" || !connectionPattern.test(connection))) continue;
    if (!isAlertThreshold(threshold)) continue;
    if (typeof enabled !== "boolean") continue;
    kept.push({ key, providerId, ...(connection === undefined ? {} : { connection }), threshold, enabled });
  }
  return kept;
}

function trayPin(value: unknown): TrayPin | undefined {
  if (!isRecord(value)) return undefined;
  const { provider, connection, metric } = value;
  if (typeof provider !== "string") return undefined;
  if (!isCoreProviderId(provider) && findCatalogEntry(provider)?.readingKind !== "quota") return undefined;
  if (typeof connection !== "string" || !connectionPattern.test(connection)) return undefined;
  if (metric === undefined) return { provider, connection };
  if (typeof metric !== "string" || metric.trim().length === 0 || metric.length > 64 || hasControlCharacter(metric)) return undefined;
  return { provider, connection, metric };
}

const foldKeyPattern = /^(core:(claude|codex|cursor):[A-Za-z0-9_-]{1,80}|additional:[a-z0-9-]{1,80})$/;

function expandedCards(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const kept: string[] = [];
  for (const key of value) {
    if (typeof key !== "string" || !foldKeyPattern.test(key) || kept.includes(key)) continue;
    if (key.startsWith("additional:") && findCatalogEntry(key.slice(11))?.state !== "ready") continue;
    kept.push(key);
  }
  return kept.slice(-80);
}

function catalogIds(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const kept: string[] = [];
  for (const id of value) {
    if (typeof id === "string" && findCatalogEntry(id) && !kept.includes(id)) kept.push(id);
  }
  return kept.slice(0, providerCatalog.length);
}

function providerOrder(value: unknown): CoreProviderId[] {
  const stored = Array.isArray(value) ? value.filter(isCoreProviderId) : [];
  const order = [...new Set(stored)];
  return [...order, ...coreProviderIds.filter((id) => !order.includes(id))];
}

// Repairs any parsed value into a settings record, field by field; one bad entry
// never discards its list.
export function sanitizeSettings(value: unknown): Settings {
  if (!isRecord(value)) return copyDefaults();
  const claudeLive = value.claudeLive === true;
  const removals = Array.isArray(value.pendingCredentialRemovals)
    ? [...new Set(value.pendingCredentialRemovals.filter(isConnectionId))].slice(0, 64)
    : [];
  const settings: Settings = {
    theme: oneOf(value.theme, ["dark", "light", "system"] as const, "system"),
    demo: false,
    remaining: typeof value.remaining === "boolean" ? value.remaining : true,
    refreshMinutes: oneOf(
      typeof value.refreshMinutes === "string" && value.refreshMinutes.trim() !== "" ? Number(value.refreshMinutes) : value.refreshMinutes,
      [1, 5, 15, 30, 60] as const,
      5,
    ),
    enabled: coreIds(value.enabled, ["claude", "codex", "cursor"]),
    liveProviders: coreIds(value.liveProviders, []),
    tokenProviders: coreIds(value.tokenProviders, []).filter((id): id is "codex" | "cursor" => id !== "claude"),
    ignoredLocalProviders: coreIds(value.ignoredLocalProviders, []),
    pendingCredentialWrites: pendingWrites(value.pendingCredentialWrites),
    pendingCredentialRemovals: removals,
    resetStyle: value.resetStyle === "absolute" ? "absolute" : "relative",
    timeFormat: oneOf(value.timeFormat, ["12", "24"] as const, "auto"),
    historyDays: oneOf(value.historyDays, [90, 365] as const, 30),
    legalVersion: typeof value.legalVersion === "string" ? value.legalVersion : "",
    claudeLive,
    additionalConnections: additionalConnections(value.additionalConnections),
    pacing: value.pacing === true,
    compactOverview: value.compactOverview === true,
    expandedCards: expandedCards(value.expandedCards),
    additionalProviderOrder: catalogIds(value.additionalProviderOrder),
    trayMetric: oneOf(value.trayMetric, ["weekly", "lowest"] as const, "session"),
    trayProviders: oneOf(value.trayProviders, [3, 5] as const, 1),
    language: value.language === "system" || isLanguageId(value.language) ? (value.language as LanguageSetting) : "system",
    profiles: profiles(value.profiles),
    alerts: alerts(value.alerts, claudeLive),
    providerOrder: providerOrder(value.providerOrder),
  };
  if (value.notifications !== undefined) settings.notifications = notifications(value.notifications);
  if (typeof value.panelShortcut === "string" && shortcutPattern.test(value.panelShortcut)) settings.panelShortcut = value.panelShortcut;
  const pin = trayPin(value.trayPin);
  if (pin) settings.trayPin = pin;
  return settings;
}

// ---- storage ----------------------------------------------------------------

export function loadSettings(storage: Storage | undefined = globalThis.localStorage): Settings {
  try {
    if (!storage) return copyDefaults();
    const current = storage.getItem(settingsKey);
    const text = current ?? storage.getItem(earlierSettingsKey);
    if (text === null) return copyDefaults();
    const parsed: unknown = JSON.parse(text);
    if (current === null && isRecord(parsed)) parsed.demo = false;
    return sanitizeSettings(parsed);
  } catch {
    return copyDefaults();
  }
}

// Writes the whole record; answers false when storage refuses it.
export function storeSettings(settings: Settings, storage: Storage | undefined = globalThis.localStorage): boolean {
  try {
    if (!storage) return false;
    storage.setItem(settingsKey, JSON.stringify(settings));
    return true;
  } catch {
    return false;
  }
}

// ---- whole-record operations -------------------------------------------------

// Every field is named so that merging the result over the current record
// returns the display preferences to their defaults.
export function resetPreferences(current: Settings): Settings {
  return {
    ...copyDefaults(),
    pacing: false,
    compactOverview: false,
    expandedCards: [],
    additionalProviderOrder: [],
    trayPin: undefined,
    trayMetric: "session",
    trayProviders: 1,
    providerOrder: ["claude", "codex", "cursor"],
    enabled: [...current.enabled],
    legalVersion: current.legalVersion,
    claudeLive: current.claudeLive,
    liveProviders: [...current.liveProviders],
    tokenProviders: [...(current.tokenProviders ?? [])],
    pendingCredentialRemovals: current.pendingCredentialRemovals,
    pendingCredentialWrites: current.pendingCredentialWrites,
    ignoredLocalProviders: [...(current.ignoredLocalProviders ?? [])],
    profiles: current.profiles,
    alerts: current.alerts,
    additionalConnections: current.additionalConnections,
    panelShortcut: current.panelShortcut,
    notifications: current.notifications,
    language: current.language,
  };
}

export function settlePendingWrite(current: Settings, write: PendingCredentialWrite, saved: boolean): Partial<Settings> {
  const pending = current.pendingCredentialWrites ?? [];
  if (!pending.some((w) => w.id === write.id && w.generation === write.generation)) return {};
  const change: Partial<Settings> = { pendingCredentialWrites: pending.filter((w) => w.id !== write.id) };
  if (!saved) return change;
  change.pendingCredentialRemovals = (current.pendingCredentialRemovals ?? []).filter((id) => id !== write.id);
  change.demo = false;
  if (write.id.startsWith("external-")) {
    const id = write.id.slice(9);
    change.additionalConnections = [
      ...(current.additionalConnections ?? []).filter((c) => c.id !== id),
      { id, label: write.label ?? "", consentVersion: 1, enabled: true },
    ];
  } else if (write.id === "codex" || write.id === "cursor") {
    const id = write.id;
    const add = <T extends string>(list: readonly T[], value: T) => (list.includes(value) ? [...list] : [...list, value]);
    change.liveProviders = coreIds(add(current.liveProviders, id), []);
    change.tokenProviders = add(current.tokenProviders, id);
    change.enabled = coreIds(add(current.enabled, id), []);
  }
  return change;
}

export function toggleExpandedCard(list: readonly string[], key: string): string[] {
  if (list.includes(key)) return list.filter((item) => item !== key);
  return [...list, key].slice(-80);
}

export function refreshIntervalMs(settings: Pick<Settings, "refreshMinutes">): number {
  return Math.max(5, settings.refreshMinutes) * 60_000;
}
