import type { CoreProviderId } from "../bridge/types";
import type { Settings } from "../settings/settings";

// Enabled built-in providers that local discovery may turn live.
export function discoveryCandidates(settings: Settings): CoreProviderId[] {
  const removals = settings.pendingCredentialRemovals ?? [];
  const writes = settings.pendingCredentialWrites ?? [];
  return settings.enabled.filter(
    (id) =>
      !settings.liveProviders.includes(id) &&
      !settings.ignoredLocalProviders.includes(id) &&
      !removals.includes(id) &&
      !writes.some((write) => write.id === id) &&
      !settings.profiles.some((profile) => profile.providerId === id),
  );
}

// The change that the answer of discover_local_providers makes, or none.
export function discoveryChange(settings: Settings, candidates: readonly CoreProviderId[], found: unknown): Partial<Settings> | undefined {
  if (!Array.isArray(found)) return undefined;
  const discovered = candidates.filter((id) => found.includes(id));
  if (discovered.length === 0) return undefined;
  const order: CoreProviderId[] = ["claude", "codex", "cursor"];
  return {
    liveProviders: order.filter((id) => settings.liveProviders.includes(id) || discovered.includes(id)),
    tokenProviders: settings.tokenProviders.filter((id) => !discovered.includes(id)),
  };
}
