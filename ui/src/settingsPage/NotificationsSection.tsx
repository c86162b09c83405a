import { messages } from "../i18n/language";
import type { NotificationSettings } from "../settings/settings";
import type { NotificationsState } from "../notifications/useNotifications";
import { Choices, Switch } from "./controls";

const reminderChoices: ReadonlyArray<NotificationSettings["resetMinutes"]> = [0, 10, 60, 720, 1440];

function reminderText(minutes: NotificationSettings["resetMinutes"]): string {
  const m = messages();
  if (minutes === 0) return m.settings.notifications.off;
  return minutes < 60 ? m.common.units.minutes(minutes) : m.common.units.hours(minutes / 60);
}

function statusText(engine: NotificationsState): string {
  const status = messages().settings.notifications.status;
  if (!engine.desktop) return status.preview;
  switch (engine.permission as string | undefined) {
    case undefined:
      return status.checking;
    case "authorized":
      return status.authorized;
    case "provisional":
      return status.provisional;
    case "denied":
      return status.denied;
    case "not_determined":
      return status.notDetermined;
    default:
      return status.unavailable;
  }
}

// The settings page's section of desktop notifications: the switch, what to notify about,
// the permission and its help, and the history of requested notices.
export function NotificationsSection({ engine }: { engine: NotificationsState }) {
  const text = messages().settings.notifications;
  const { preferences, busy } = engine;
  const permission = engine.permission as string | undefined;
  const unavailable = !engine.desktop || permission === undefined || permission === "unavailable" || permission === "unsupported";
  return (
    <>
      <Switch
        text={text.toggle}
        checked={preferences.enabled}
        disabled={busy || (!preferences.enabled && unavailable)}
        onChange={engine.toggle}
      />
      <p className="quick-note">{text.intro(statusText(engine))}</p>
      {preferences.enabled ? (
        <div className="quick-notification-options">
          <Switch text={text.low} checked={preferences.low} disabled={busy} onChange={() => engine.change({ low: !preferences.low })} />
          <Switch
            text={text.thresholds}
            checked={preferences.thresholds}
            disabled={busy}
            onChange={() => engine.change({ thresholds: !preferences.thresholds })}
          />
          <Switch text={text.pace} checked={preferences.pace} disabled={busy} onChange={() => engine.change({ pace: !preferences.pace })} />
          <div className="quick-field">
            <span>{text.reset}</span>
            <Choices
              label={text.resetLabel}
              disabled={busy}
              value={preferences.resetMinutes}
              options={reminderChoices.map((minutes) => ({ value: minutes, text: reminderText(minutes) }))}
              onChoose={(resetMinutes) => engine.change({ resetMinutes })}
            />
          </div>
          <p className="quick-note">{text.details}</p>
        </div>
      ) : null}
      <p className="quick-section-status" role="status">
        {engine.error}
      </p>
      {permission === "denied" ? (
        <>
          <p className="quick-note">{text.deniedHelp}</p>
          <button type="button" onClick={engine.openSettings}>
            {text.openSettings}
          </button>
        </>
      ) : null}
      {engine.desktop ? (
        <>
          <button type="button" className="text-button" onClick={engine.readPermission}>
            {text.recheck}
          </button>
          <details className="quick-notification-history">
            <summary>{text.history}</summary>
            <p className="quick-note">{text.historyDescription}</p>
            <button type="button" onClick={engine.clearHistory}>
              {text.clearHistory}
            </button>
          </details>
        </>
      ) : null}
    </>
  );
}
