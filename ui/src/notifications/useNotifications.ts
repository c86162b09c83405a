import { useCallback, useEffect, useRef, useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import type { NotificationPermission } from "../bridge/commands";
import { messages, translateNative } from "../i18n/language";
import { useLanguageReady } from "../i18n/ready";
import type { FreshReading } from "../readings/fresh";
import { defaultNotificationSettings, hasConsent, type NotificationSettings, type Settings } from "../settings/settings";
import type { SettingsChange } from "../settings/useSettings";
import { allowsNotices, type CycleInputs, type EngineError, engineActive, NotificationEngine } from "./engine";
import { nextReminderAt } from "./events";

const cycleMs = 30_000;

export interface NotificationsState {
  desktop: boolean;
  preferences: NotificationSettings;
  permission?: NotificationPermission;
  nextReminderAt: number;
  recheck: () => void;
  busy: boolean;
  error: string;
  toggle: () => void;
  readPermission: () => void;
  clearHistory: () => void;
  openSettings: () => void;
  change: (patch: Partial<NotificationSettings>) => void;
}

export function preferencesOf(settings: Pick<Settings, "notifications">): NotificationSettings {
  return settings.notifications ?? defaultNotificationSettings;
}

export function engineErrorText(error: EngineError | undefined): string {
  const text = messages().settings.notifications;
  if (!error) return "";
  return "paused" in error ? text.paused(translateNative(error.paused) ?? error.paused) : text[error.key];
}

// The notification engine wired to the page: its permission, its preferences in the
// settings, a cycle whenever an input changes and every 30 s while it is active.
export function useNotifications({
  desktop,
  settings,
  readings,
  now,
  updateSettings,
}: {
  desktop: boolean;
  settings: Settings;
  readings: (at: number) => FreshReading[];
  now: number;
  updateSettings: (change: SettingsChange) => boolean;
}): NotificationsState {
  const languageReady = useLanguageReady();
  const preferences = preferencesOf(settings);
  const [permission, setPermission] = useState<NotificationPermission>();
  const [error, setError] = useState<EngineError>();
  const [asking, setAsking] = useState(false);
  const [cycling, setCycling] = useState(false);
  const askingNow = useRef(false);
  const mounted = useRef(true);
  const enabledNow = useRef(preferences.enabled);
  enabledNow.current = preferences.enabled;

  const active = engineActive({
    desktop,
    languageReady,
    preferences,
    consent: hasConsent(settings),
    demo: settings.demo,
    permission,
    error: error !== undefined,
  });
  const readingsNow = readings(now);

  // The inputs a cycle reads when it starts, and a count of their changes.
  const inputs = useRef({ readings, preferences, rules: settings.alerts, active });
  inputs.current = { readings, preferences, rules: settings.alerts, active };
  const generation = useRef(0);

  const [engine] = useState(
    () =>
      new NotificationEngine({
        now: () => Date.now(),
        storage: globalThis.localStorage,
        send: (notices) => invokeCommand("queue_usage_notification", { notices }),
        translate: (label) => translateNative(label) ?? label,
        onError: (failure) => {
          if (mounted.current && enabledNow.current) setError(failure);
        },
      }),
  );

  const runCycle = useCallback(
    (replaced: boolean) => {
      const latestInputs = (): CycleInputs => {
        const started = generation.current;
        const { readings: read, preferences: chosen, rules } = inputs.current;
        return { readings: read, preferences: chosen, rules, active: () => inputs.current.active, current: () => generation.current === started };
      };
      setCycling(true);
      void engine.run(latestInputs, replaced).finally(() => {
        if (mounted.current && !engine.busy) setCycling(false);
      });
    },
    [engine],
  );

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const readPermission = useCallback(() => {
    askingNow.current = true;
    setAsking(true);
    setError(undefined);
    invokeCommand("notification_permission")
      .then(setPermission, () => {
        setPermission("unavailable");
        setError({ key: "readFailed" });
      })
      .finally(() => {
        askingNow.current = false;
        setAsking(false);
      });
  }, []);

  // The permission is read once at start, in the desktop app.
  useEffect(() => {
    if (desktop) readPermission();
  }, [desktop, readPermission]);

  // A cycle whenever an input changes while active, then one every 30 s.
  const key = JSON.stringify([readingsNow, preferences, settings.alerts, active]);
  useEffect(() => {
    generation.current += 1;
    if (!active) return;
    runCycle(true);
  }, [key, active, runCycle]);
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => runCycle(false), cycleMs);
    return () => clearInterval(timer);
  }, [active, runCycle]);

  const save = (patch: Partial<NotificationSettings>) => {
    const saved = updateSettings((current) => ({ notifications: { ...preferencesOf(current), ...patch } }));
    if (!saved) setError({ key: "notSaved" });
  };

  const toggle = () => {
    if (askingNow.current) return;
    if (preferences.enabled) {
      setError(undefined);
      save({ enabled: false });
      return;
    }
    askingNow.current = true;
    setAsking(true);
    setError(undefined);
    const known = allowsNotices(permission) ? Promise.resolve(permission!) : invokeCommand("request_notification_permission");
    known
      .then(
        (answer) => {
          setPermission(answer);
          if (allowsNotices(answer)) save({ enabled: true });
          else setError({ key: "notAllowed" });
        },
        () => setError({ key: "requestFailed" }),
      )
      .finally(() => {
        askingNow.current = false;
        setAsking(false);
      });
  };

  const clearHistory = () => {
    if (engine.busy) return;
    try {
      engine.clearHistory();
    } catch {
      setError({ key: "clearFailed" });
      return;
    }
    setError(undefined);
    readPermission();
  };

  const openSettings = () => {
    invokeCommand("open_notification_settings").catch(() => setError({ key: "openFailed" }));
  };

  const reminder = active ? nextReminderAt(readingsNow, preferences, now) : Infinity;

  return {
    desktop,
    preferences,
    permission,
    nextReminderAt: reminder,
    recheck: () => {
      if (inputs.current.active) runCycle(false);
    },
    busy: asking || cycling,
    error: engineErrorText(error),
    toggle,
    readPermission,
    clearHistory,
    openSettings,
    change: save,
  };
}
