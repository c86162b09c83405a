import { type RefObject, useCallback, useEffect, useRef, useState } from "react";
import { messages } from "../i18n/language";
import { loadSettings, type Settings, settingsKey, storeSettings } from "./settings";

export type SettingsChange = Partial<Settings> | ((current: Settings) => Partial<Settings>);

export interface SettingsState {
  settings: Settings;
  // The record as last stored, for handlers that run before the next render.
  latest: RefObject<Settings>;
  // The only way to change the record: a change that storage refuses changes
  // nothing, reports the refusal and answers false.
  updateSettings: (change: SettingsChange) => boolean;
}

// The page's one settings record, kept in local storage. `report` receives the
// message to show after each change ("" when the change was stored). A change
// written by another document replaces the record.
export function useSettings(report: (message: string) => void): SettingsState {
  const [settings, setSettingsState] = useState<Settings>(() => loadSettings());
  const latest = useRef(settings);

  const updateSettings = useCallback(
    (change: SettingsChange): boolean => {
      const current = latest.current;
      const partial = typeof change === "function" ? change(current) : change;
      if (Object.keys(partial).length === 0) return true;
      const next = { ...current, ...partial };
      if (!storeSettings(next)) {
        report(messages().panel.messages.settingsNotSaved);
        return false;
      }
      latest.current = next;
      setSettingsState(next);
      report("");
      return true;
    },
    [report],
  );

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== settingsKey) return;
      const next = loadSettings();
      latest.current = next;
      setSettingsState(next);
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  return { settings, latest, updateSettings };
}
