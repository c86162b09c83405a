import { useCallback, useEffect, useRef, useState } from "react";
import { messages } from "../i18n/language";
import { hasConsent, type PendingCredentialWrite, type Settings } from "../settings/settings";
import { resumePendingWrite, type Update } from "./changes";

// Settles every pending credential write at start and whenever the list changes, and remembers
// the failure of each write by its generation for the connections page.
export function usePendingWrites(settings: Settings, bridge: boolean, update: Update) {
  const [failures, setFailures] = useState<Record<string, string>>({});
  const latestUpdate = useRef(update);
  latestUpdate.current = update;
  const resume = useCallback(async (write: PendingCredentialWrite) => {
    try {
      await resumePendingWrite(write, latestUpdate.current);
      setFailures(({ [write.generation]: _, ...rest }) => rest);
    } catch (error) {
      setFailures((now) => ({ ...now, [write.generation]: typeof error === "string" ? error : messages().connections.resumeConnection }));
    }
  }, []);
  const runs = bridge && !settings.demo && hasConsent(settings);
  const writes = JSON.stringify(runs ? (settings.pendingCredentialWrites ?? []) : []);
  useEffect(() => {
    for (const write of JSON.parse(writes) as PendingCredentialWrite[]) void resume(write);
  }, [writes, resume]);
  return { failures, resume };
}

export type PendingWrites = ReturnType<typeof usePendingWrites>;
