import type { Metric } from "../bridge/types";
import { resetDuration } from "../i18n/durations";
import { formatDateTime, formatPercent } from "../i18n/format";
import { messages, translateNative } from "../i18n/language";
import { type PaceProjection, paceProjection, resetText } from "../readings/calculations";
import type { Settings } from "../settings/settings";

export type MeterState = "critical" | "low" | undefined;

export interface MeterModel {
  shown: number;
  state: MeterState;
  pace?: PaceProjection;
  resetCaption: string;
  resetTitle?: string;
  percentText: string;
  paceText?: string;
  description: string;
  label: string;
}

type MeterSettings = Pick<Settings, "remaining" | "resetStyle" | "timeFormat" | "pacing">;

// Everything a meter row shows, decided without rendering. The thresholds
// always apply to the allowance left, whatever the usage mode.
export function meterModel(provider: { id?: string; cached: boolean }, metric: Metric, settings: MeterSettings, now: number): MeterModel {
  const text = messages();
  const left = Math.max(0, 100 - Math.min(100, metric.usedPercent));
  const shown = settings.remaining ? left : 100 - left;
  const state: MeterState = left <= 10 ? "critical" : left <= 25 ? "low" : undefined;
  const pace = settings.pacing && !provider.cached ? paceProjection(metric, now) : undefined;
  const resetCaption =
    provider.id === "claude" && metric.resetAt === null && metric.usedPercent === 0
      ? text.common.reset.startsOnFirstUse
      : resetText(metric, now, settings);
  const resetTitle =
    metric.resetAt === null || metric.resetAt === undefined
      ? undefined
      : settings.resetStyle === "absolute"
        ? resetDuration(metric.resetAt, now)
        : formatDateTime(metric.resetAt, settings.timeFormat);
  const percentText = settings.remaining ? text.common.percentLeft(formatPercent(shown)) : text.common.percentUsed(formatPercent(shown));
  const paceText = pace ? text.provider.meter.paceText(pace.projected > 200 ? ">200" : formatPercent(pace.projected)) : undefined;
  const description = text.provider.meter.description(
    percentText,
    resetCaption,
    resetTitle,
    paceText ? text.provider.meter.pace(paceText) : undefined,
  );
  return {
    shown,
    state,
    ...(pace ? { pace } : {}),
    resetCaption,
    ...(resetTitle ? { resetTitle } : {}),
    percentText,
    ...(paceText ? { paceText } : {}),
    description,
    label: translateNative(metric.label) ?? metric.label,
  };
}
