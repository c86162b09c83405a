import { type CoreProviderId, hasControlCharacter } from "../bridge/types";
import { type CatalogEntry, orderAdditional, providerCatalog } from "../catalog/catalog";
import { messages } from "../i18n/language";
import { currentConsentVersion, type LocalProfile, liveClaudeAllowed, type Settings } from "../settings/settings";

// What the connections page changes in the settings, as functions of the current record.

export const maxProfiles = 12;

const withItem = <T>(list: readonly T[], item: T): T[] => (list.includes(item) ? [...list] : [...list, item]);
const without = <T>(list: readonly T[], item: T): T[] => list.filter((other) => other !== item);
export const isToken = (settings: Settings, id: CoreProviderId) => (settings.tokenProviders as readonly string[]).includes(id);

export interface RowResult {
  provider?: { cached?: boolean; fetchedAt?: number; history?: { available?: boolean } };
  loading: boolean;
  error?: string;
  quotaFailure?: { code?: string };
}

export function rowStateText(settings: Settings, id: CoreProviderId, result: RowResult | undefined): string {
  const text = messages().connections.core.state;
  const token = isToken(settings, id);
  if (settings.demo) return settings.enabled.includes(id) ? text.sampleEnabled : text.notConnected;
  if (!settings.liveProviders.includes(id)) {
    const unpaused = token ? 0 : settings.profiles.filter((p) => p.providerId === id && !p.paused).length;
    return unpaused > 0 ? text.localAccountsConnected(unpaused) : text.notConnected;
  }
  if (id === "claude" && !liveClaudeAllowed(settings)) {
    if (result?.provider?.history?.available) return text.localHistory;
    if (result?.loading) return text.readingLocalHistory;
    return text.localProfile;
  }
  const rateLimited = result?.quotaFailure?.code === "rate_limited";
  if (result?.provider?.cached) return rateLimited ? text.rateLimitedCached : text.cachedQuotas;
  if (result?.provider?.fetchedAt !== undefined) return token ? text.connectedWithToken : text.connected;
  if (token) return result?.loading ? text.readingLimits : result?.error ? text.tokenNeedsAttention : text.tokenSelected;
  return rateLimited ? text.localProfileRateLimited : text.localProfile;
}

// Making the default connection live without a token: the provider joins the live and enabled
// lists and leaves token mode; a provider leaving token mode keeps its profiles paused.
export function connectDefaultPatch(settings: Settings, id: CoreProviderId): Partial<Settings> {
  const token = isToken(settings, id);
  return {
    demo: false,
    liveProviders: withItem(settings.liveProviders, id),
    enabled: withItem(settings.enabled, id),
    tokenProviders: settings.tokenProviders.filter((p) => p !== id),
    ignoredLocalProviders: without(settings.ignoredLocalProviders, id),
    ...(token ? { profiles: settings.profiles.map((p) => (p.providerId === id ? { ...p, paused: true } : p)) } : {}),
  };
}

export function disconnectPatch(settings: Settings, id: CoreProviderId): Partial<Settings> {
  return { liveProviders: without(settings.liveProviders, id), ignoredLocalProviders: withItem(settings.ignoredLocalProviders, id) };
}

// Forgetting a token whose write was never confirmed: the provider stays in token mode, not live.
export function forgetTokenPatch(settings: Settings, id: "codex" | "cursor"): Partial<Settings> {
  return { ...disconnectPatch(settings, id), tokenProviders: withItem(settings.tokenProviders, id) };
}

// The opt-in to live Claude usage: the consent version, the switch and the lists in one write.
export function enableClaudeLivePatch(settings: Settings): Partial<Settings> {
  const unpausedProfile = settings.profiles.some((p) => p.providerId === "claude" && !p.paused);
  return {
    legalVersion: currentConsentVersion,
    claudeLive: true,
    liveProviders: unpausedProfile ? [...settings.liveProviders] : withItem(settings.liveProviders, "claude"),
    enabled: withItem(settings.enabled, "claude"),
    ignoredLocalProviders: without(settings.ignoredLocalProviders, "claude"),
  };
}

// Adds a validated profile, or throws the text that refuses it.
export function addProfilePatch(settings: Settings, profile: LocalProfile): Partial<Settings> {
  const text = messages().connections.profiles;
  if (settings.profiles.length >= maxProfiles) throw text.failed;
  if (settings.profiles.some((p) => p.providerId === profile.providerId && p.directory === profile.directory)) throw text.duplicate;
  if (isToken(settings, profile.providerId)) return { profiles: [...settings.profiles, { ...profile, paused: true }] };
  return {
    profiles: [...settings.profiles, { ...profile, paused: false }],
    demo: false,
    enabled: withItem(settings.enabled, profile.providerId),
  };
}

export function activateProfilePatch(settings: Settings, key: string, tokenMode: boolean): Partial<Settings> {
  const profile = settings.profiles.find((p) => p.key === key);
  if (!profile) throw messages().connections.profiles.failed;
  const id = profile.providerId;
  if (!tokenMode) {
    return { profiles: settings.profiles.map((p) => (p.key === key ? { ...p, paused: false } : p)), enabled: withItem(settings.enabled, id), demo: false };
  }
  return {
    tokenProviders: settings.tokenProviders.filter((p) => p !== id),
    liveProviders: without(settings.liveProviders, id),
    ignoredLocalProviders: withItem(settings.ignoredLocalProviders, id),
    enabled: withItem(settings.enabled, id),
    demo: false,
    profiles: settings.profiles.map((p) => (p.providerId === id ? { ...p, paused: p.key !== key } : p)),
  };
}

// ---- additional providers -----------------------------------------------------

export type PickerFilter = "all" | "connected" | "attention" | "api" | "local" | "cli";
export const pickerFilters: readonly PickerFilter[] = ["all", "connected", "attention", "api", "local", "cli"];

export interface PickerLists {
  main: CatalogEntry[];
  other: CatalogEntry[];
}

export function pickerLists(settings: Settings, search: string, filter: PickerFilter, errors: ReadonlySet<string>): PickerLists {
  const connections = settings.additionalConnections ?? [];
  const connection = (id: string) => connections.find((c) => c.id === id);
  const needle = search.trim().toLowerCase();
  const matches = (entry: CatalogEntry) => {
    const label = connection(entry.id)?.label ?? "";
    if (needle && ![entry.name, entry.id, label].some((text) => text.toLowerCase().includes(needle))) return false;
    if (filter === "connected") return connection(entry.id) !== undefined;
    if (filter === "attention") return connection(entry.id) !== undefined && errors.has(entry.id);
    if (filter === "all") return true;
    return entry.state === "ready" && entry.source === filter;
  };
  const ordered = orderAdditional(providerCatalog, settings.additionalProviderOrder ?? []);
  return {
    main: ordered.filter((entry) => (entry.state === "ready" || connection(entry.id)) && matches(entry)),
    other: ordered.filter((entry) => entry.state !== "ready" && !connection(entry.id) && matches(entry)),
  };
}

export function forgetAdditionalPatch(settings: Settings, id: string): Partial<Settings> {
  return { additionalConnections: (settings.additionalConnections ?? []).filter((c) => c.id !== id) };
}

// The token argument of a connect: the credential as typed, or with a scope the JSON record the
// core reads the identifier from.
export function additionalToken(entry: Pick<CatalogEntry, "credentialScope">, credential: string, scope: string): string {
  if (!entry.credentialScope) return credential;
  return JSON.stringify({ accessToken: credential, [entry.credentialScope.field]: scope.trim() });
}

export function connectionLabel(typed: string, fallback: string): string {
  const label = [...typed].filter((c) => !hasControlCharacter(c)).join("").trim();
  return label || fallback;
}
