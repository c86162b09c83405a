import type { Metric } from "../bridge/types";
import { formatPercent } from "../i18n/format";
import { messages } from "../i18n/language";
import type { Settings } from "../settings/settings";
import { meterModel } from "./meter";

type MeterSettings = Pick<Settings, "remaining" | "resetStyle" | "timeFormat" | "pacing">;

export function MeterRow({
  provider,
  metric,
  settings,
  now,
}: {
  provider: { id?: string; name: string; cached: boolean };
  metric: Metric;
  settings: MeterSettings;
  now: number;
}) {
  const model = meterModel(provider, metric, settings, now);
  const text = messages().provider.meter;
  const stateLabel = model.state === "critical" ? text.critical : model.state === "low" ? text.low : text.available;
  const marker = model.pace ? (settings.remaining ? 100 - model.pace.elapsedPercent : model.pace.elapsedPercent) : undefined;
  return (
    <div className="quick-metric">
      <div className="quick-metric-title">
        <h3 title={model.description}>{model.label}</h3>
        <span className={`quick-state ${model.state ?? "available"}`} role="img" aria-label={stateLabel} />
      </div>
      <div
        className={`quick-meter${provider.cached ? " is-cached" : ""}`}
        role="progressbar"
        aria-label={text.label(provider.cached, provider.name, model.label, settings.remaining)}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={model.shown}
        aria-valuetext={model.description}
        title={model.description}
      >
        <span className="quick-meter-fill" style={{ width: `${model.shown}%` }} />
        {marker !== undefined ? <span className="quick-pace-marker" style={{ insetInlineStart: `${marker}%` }} /> : null}
      </div>
      <div className="quick-metric-caption">
        <span className="quick-percent">{model.percentText}</span>
        <span className="quick-reset" title={model.resetTitle}>
          {model.resetCaption}
        </span>
      </div>
      {model.pace && model.paceText ? (
        <p
          className={`quick-pace${model.pace.spare < 0 ? " quick-pace-high" : ""}`}
          title={text.paceTitle(formatPercent(model.pace.elapsedPercent))}
        >
          {text.pace(model.paceText)}
        </p>
      ) : null}
    </div>
  );
}
