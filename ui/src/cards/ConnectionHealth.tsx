import { formatDateTime } from "../i18n/format";
import { messages } from "../i18n/language";
import type { Settings } from "../settings/settings";

export interface Health {
  attemptedAt?: number;
  lastSuccessAt?: number;
  nextRefreshAt?: number;
}

export function ConnectionHealth({
  health,
  settings,
  retry,
  disabled,
}: {
  health: Health;
  settings: Pick<Settings, "timeFormat">;
  retry: () => void;
  disabled: boolean;
}) {
  const text = messages().provider.health;
  const time = (at: number | undefined) => (at === undefined ? messages().common.unavailable : formatDateTime(at, settings.timeFormat));
  return (
    <details className="connection-health">
      <summary aria-label={text.label} title={text.label}>
        {text.summary}
      </summary>
      <dl>
        <dt>{text.lastAttempt}</dt>
        <dd>{time(health.attemptedAt)}</dd>
        <dt>{text.lastSuccess}</dt>
        <dd>{time(health.lastSuccessAt)}</dd>
        <dt>{text.nextCheck}</dt>
        <dd>{time(health.nextRefreshAt)}</dd>
      </dl>
      <button type="button" onClick={() => !disabled && retry()} disabled={disabled}>
        {text.refresh}
      </button>
    </details>
  );
}
