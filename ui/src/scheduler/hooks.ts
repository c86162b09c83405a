import { useEffect, useMemo, useRef, useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import type { AdditionalSnapshot, CoreProviderId, UsageHistory } from "../bridge/types";
import type { Settings } from "../settings/settings";
import { additionalResults, buildAdditionalReaders } from "./additional";
import { buildCoreReaders, coreResults, coreUpdatedAt, type QuotaValue, type ReadingGate, readsAllowed } from "./core";
import { discoveryCandidates, discoveryChange } from "./discovery";
import { ReaderEngine } from "./engine";

function useEngine<V>(): ReaderEngine<V> {
  const [, setVersion] = useState(0);
  const ref = useRef<ReaderEngine<V> | null>(null);
  if (!ref.current) ref.current = new ReaderEngine<V>(() => setVersion((v) => v + 1));
  useEffect(() => {
    const engine = ref.current!;
    return () => engine.dispose();
  }, []);
  return ref.current;
}

// Focus and a document that becomes visible again start every reader that is due.
function useRecheckOnAttention(recheck: () => void) {
  const latest = useRef(recheck);
  latest.current = recheck;
  useEffect(() => {
    const onFocus = () => latest.current();
    const onVisible = () => {
      if (document.visibilityState === "visible") latest.current();
    };
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, []);
}

export function useCoreReaders(settings: Settings, gate: ReadingGate) {
  const quotaEngine = useEngine<QuotaValue>();
  const historyEngine = useEngine<UsageHistory>();
  const set = useMemo(() => buildCoreReaders(settings, gate), [settings, gate]);
  useEffect(() => {
    quotaEngine.setReaders([...set.quota.values()]);
    historyEngine.setReaders([...set.history.values()]);
  }, [set, quotaEngine, historyEngine]);
  const results = coreResults(set, quotaEngine, historyEngine);
  const nexts = [quotaEngine.nextRefreshAt(), historyEngine.nextRefreshAt()].filter((t): t is number => t !== null);
  const recheck = () => {
    quotaEngine.recheck();
    historyEngine.recheck();
  };
  useRecheckOnAttention(recheck);
  return {
    connections: set.connections,
    results,
    updatedAt: coreUpdatedAt(results),
    nextRefreshAt: nexts.length > 0 ? Math.min(...nexts) : null,
    loading: quotaEngine.loading || historyEngine.loading,
    recheck,
    refresh(connection?: string) {
      quotaEngine.refresh(connection);
      historyEngine.refresh(connection);
    },
    tokenChanged(providerId: CoreProviderId) {
      for (const connection of set.connections.filter((c) => c.id === providerId)) {
        quotaEngine.invalidate(connection.key);
        historyEngine.invalidate(connection.key);
      }
    },
  };
}

export type CoreReaders = ReturnType<typeof useCoreReaders>;

export function useAdditionalReaders(settings: Settings, gate: ReadingGate) {
  const engine = useEngine<AdditionalSnapshot>();
  const set = useMemo(() => buildAdditionalReaders(settings, gate), [settings, gate]);
  useEffect(() => engine.setReaders(set.readers), [set, engine]);
  useRecheckOnAttention(() => engine.recheck());
  return {
    results: additionalResults(set, engine),
    nextRefreshAt: engine.nextRefreshAt(),
    loading: engine.loading,
    recheck: () => engine.recheck(),
    refresh: (connection?: string) => engine.refresh(connection),
    tokenChanged: (id: string) => engine.invalidate(id),
  };
}

export type AdditionalReaders = ReturnType<typeof useAdditionalReaders>;

// Turns enabled providers that have local data into live providers.
export function useLocalDiscovery(
  settings: Settings,
  gate: ReadingGate,
  updateSettings: (change: (current: Settings) => Partial<Settings>) => boolean,
) {
  // `reason`: the rejection's text, which names a folder that did not answer, say.
  const [state, setState] = useState<{ checking: boolean; failed: boolean; reason?: string }>({ checking: false, failed: false });
  const [round, setRound] = useState(0);
  const allowed = readsAllowed(settings, gate);
  const candidates = discoveryCandidates(settings);
  const inputs = JSON.stringify([allowed, candidates, settings.liveProviders, settings.tokenProviders, round]);
  const latestUpdate = useRef(updateSettings);
  latestUpdate.current = updateSettings;
  useEffect(() => {
    const [runs, asked] = JSON.parse(inputs) as [boolean, CoreProviderId[]];
    if (!runs || asked.length === 0) return;
    let current = true;
    setState({ checking: true, failed: false });
    invokeCommand("discover_local_providers", { providerIds: asked }).then(
      (found) => {
        if (!current) return;
        setState({ checking: false, failed: false });
        latestUpdate.current((settingsNow) => discoveryChange(settingsNow, asked, found) ?? {});
      },
      (rejection: unknown) => {
        if (current) setState({ checking: false, failed: true, reason: typeof rejection === "string" ? rejection : undefined });
      },
    );
    return () => {
      // A run whose inputs changed before it finished drops its answer.
      current = false;
      setState((now) => (now.checking ? { ...now, checking: false } : now));
    };
  }, [inputs]);
  return { ...state, refresh: () => setRound((r) => r + 1) };
}
