import type { HistoryDay, UsageHistory } from "../bridge/types";
import { recordedDay } from "../history/days";
import { dayCost, historyBuckets, modelName, modelShare, summarizeHistory } from "../history/summary";
import { UnpricedModelsList } from "../history/UnpricedModelsList";
import { formatCompact, formatCurrency, formatDay, formatNumber, formatTime, joinWords, type TimeFormat } from "../i18n/format";
import { messages } from "../i18n/language";
import type { CoreCard } from "../readings/types";

interface Props {
  card: CoreCard;
  history: UsageHistory;
  timeFormat: TimeFormat;
}

// The recorded history of this device for one connection, in the detailed card.
export function HistoryBlock({ card, history: h, timeFormat }: Props) {
  const text = messages().provider.history;
  const activity = messages().provider.activity;
  const unavailable = messages().common.unavailable;
  const s = summarizeHistory(h);
  const r = h.periodDays ?? h.days.length;
  const u = h.days.length - s.recorded.length;
  const money = (value: number) => formatCurrency(value, "USD");

  const dayRow = (title: string, day: HistoryDay | undefined) => {
    const entry = recordedDay(h, day);
    let value: string;
    if (entry === undefined) value = unavailable;
    else if (entry === null) value = text.notRecorded;
    else {
      value = text.tokens(entry.totalTokens, formatCompact(entry.totalTokens));
      const cost = dayCost(entry);
      if (s.priced && typeof cost === "number") value = text.withCost(money(cost), value);
    }
    return (
      <>
        <dt>{title}</dt>
        <dd title={entry ? text.recordedTokens(entry.totalTokens, formatNumber(entry.totalTokens)) : entry === null ? text.notRecorded : undefined}>{value}</dd>
      </>
    );
  };

  const withCost = s.priced && typeof s.cost === "number";
  let windowValue = text.noRecords;
  let windowTitle: string | undefined;
  if (s.start !== null) {
    windowValue = text.tokens(s.total, formatCompact(s.total));
    if (withCost) windowValue = text.withCost(money(s.cost!), windowValue);
    windowTitle = withCost
      ? text.recordedWithCost(s.total, formatNumber(s.total), money(s.cost!))
      : text.recordedTokens(s.total, formatNumber(s.total));
  }

  const buckets = historyBuckets(h, s);
  const max = Math.max(1, ...buckets.map((bucket) => bucket.total));
  let chartLabel: string;
  if (s.start === null) chartLabel = text.chartEmpty(r);
  else if (s.shorter) chartLabel = text.chartSince(formatDay(s.start), s.total, u);
  else chartLabel = text.chartOver(r, s.total);

  const models = h.models;
  const note = text.note;
  return (
    <section className="quick-activity quick-history" aria-label={text.label}>
      <dl className="quick-usage-totals">
        {dayRow(activity.today, h.days.find((day) => day.date === h.today))}
        {dayRow(activity.yesterday, h.days.length >= 2 ? h.days[h.days.length - 2] : undefined)}
        <dt>{s.label}</dt>
        <dd title={windowTitle}>{windowValue}</dd>
      </dl>
      {s.unpriced > 0 ? <p className="quick-info quick-unpriced">{text.excludes(s.unpriced)}</p> : null}
      <UnpricedModelsList models={s.unpricedModels} />
      <h3>{text.trend}</h3>
      <div className="quick-sparkbars" role="img" aria-label={chartLabel}>
        {buckets.map((bucket, index) =>
          bucket.recorded > 0 ? (
            <span
              key={index}
              style={{ height: `${(bucket.total / max) * 100}%` }}
              title={
                text.bar(bucket.label, bucket.total) +
                (bucket.recorded < bucket.size ? text.barPartial(bucket.recorded, bucket.size) : "")
              }
            />
          ) : (
            <span key={index} className="unrecorded" title={text.barUnrecorded(bucket.label)} />
          ),
        )}
      </div>
      <section className="quick-model-usage" aria-label={text.models}>
        <h3>{text.models}</h3>
        {models.length === 0 ? (
          <p className="quick-info">{text.noModels}</p>
        ) : (
          <ul className="quick-models">
            {models.slice(0, 5).map((model) => (
              <li key={model.name}>
                <span title={modelName(model.name)}>{modelName(model.name)}</span>
                <span title={text.tokens(model.totalTokens, formatNumber(model.totalTokens))}>{text.share(modelShare(model.totalTokens, s.total))}</span>
              </li>
            ))}
          </ul>
        )}
        {models.length > 5 ? (
          <details className="quick-more-models">
            <summary>{text.moreModels(models.length - 5)}</summary>
            <ul className="quick-models">
              {models.slice(5).map((model) => (
                <li key={model.name}>
                  <span title={modelName(model.name)}>{modelName(model.name)}</span>
                  <span>{text.share(modelShare(model.totalTokens, s.total))}</span>
                </li>
              ))}
            </ul>
          </details>
        ) : null}
      </section>
      <details className="quick-data-note">
        <summary>
          {s.priced ? text.priced : text.unpricedSummary}
          {s.shorter ? ` · ${s.label}` : ""}
          {h.partial ? ` · ${text.partial}` : ""}
        </summary>
        <p>
          {joinWords(
            note.scope,
            h.partial && note.partial,
            u > 0 && note.unrecorded(u),
            card.id === "claude" && note.claudeRetention,
            note.estimate,
            h.rateTableDate && note.rateTable(formatDay(h.rateTableDate, true)),
            card.id === "codex" ? note.codexRates : note.fastMode,
            note.excluded,
            card.id === "claude" && note.claudeCacheWrites,
            note.unpricedLeftOut,
            note.scanned(formatTime(h.scannedAt, timeFormat)),
          )}
        </p>
      </details>
    </section>
  );
}
