import type { CoreProviderId } from "../bridge/types";
import type { Settings } from "../settings/settings";

export interface CoreConnection {
  id: CoreProviderId;
  key: string;
  directory: string | null;
  tokenMode: boolean;
  label?: string;
}

export const accountTokenLabel = "Account token";
export const defaultProfileLabel = "Default profile";

function activeProvider(settings: Settings, id: CoreProviderId): boolean {
  return (
    settings.enabled.includes(id) &&
    !(settings.pendingCredentialRemovals ?? []).includes(id) &&
    !(settings.pendingCredentialWrites ?? []).some((write) => write.id === id)
  );
}

const isTokenProvider = (settings: Settings, id: CoreProviderId) =>
  (settings.tokenProviders as readonly string[]).includes(id);

// The built-in connections: live providers first, then the unpaused local profiles.
export function coreConnections(settings: Settings): CoreConnection[] {
  const connections: CoreConnection[] = [];
  for (const id of ["claude", "codex", "cursor"] as const) {
    if (!settings.liveProviders.includes(id) || !activeProvider(settings, id)) continue;
    const token = isTokenProvider(settings, id);
    const hasProfiles = settings.profiles.some((profile) => profile.providerId === id);
    const label = token ? accountTokenLabel : hasProfiles ? defaultProfileLabel : undefined;
    connections.push({ id, key: token ? `token-${id}` : id, directory: null, tokenMode: token, ...(label ? { label } : {}) });
  }
  for (const profile of settings.profiles) {
    if (profile.paused || !activeProvider(settings, profile.providerId) || isTokenProvider(settings, profile.providerId)) continue;
    connections.push({
      id: profile.providerId,
      key: profile.key,
      directory: profile.directory,
      tokenMode: false,
      label: profile.label,
    });
  }
  return connections;
}
