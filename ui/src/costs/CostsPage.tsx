import { Info } from "lucide-react";
import { isCoreProviderId } from "../bridge/types";
import { ProviderLogo } from "../cards/ProviderLogo";
import { UnpricedModelsList } from "../history/UnpricedModelsList";
import { formatCurrency, formatDay } from "../i18n/format";
import { messages } from "../i18n/language";
import type { CoreCard } from "../readings/types";
import type { CoreResult } from "../scheduler/core";
import { type CostRange, costRanges, costRow, costTotals, demoCostRow } from "./costs";

// The estimated API value of every connection's recorded tokens for one range.
export function CostsPage({
  results,
  demoCards,
  range,
  setRange,
  demo,
  hasAdditional,
}: {
  results: readonly CoreResult[];
  demoCards: readonly CoreCard[];
  range: CostRange;
  setRange: (range: CostRange) => void;
  demo: boolean;
  hasAdditional: boolean;
}) {
  const text = messages().panel.costs;
  const rows = demo ? demoCards.map((card) => demoCostRow(card, range)) : results.map((result) => costRow(result, range));
  const totals = costTotals(rows, range);
  const rangeText = text.ranges[range];
  const money = formatCurrency(totals.total, "USD");
  let line: string = text.fromTokens;
  if (!totals.allPriced) line = text.pricedOnly;
  else if (totals.total === 0) line = text.noPricedUsage;
  else if (demo) line = text.illustrative;

  return (
    <section className="quick-page quick-page-costs">
      <div className="quick-choice quick-cost-ranges" role="group" aria-label={text.rangeGroup}>
        {costRanges.map((value) => (
          <button
            key={value}
            type="button"
            value={value}
            aria-pressed={value === range}
            className={value === range ? "selected" : undefined}
            onClick={() => setRange(value)}
          >
            {text.ranges[value]}
          </button>
        ))}
      </div>
      {totals.priced > 0 ? (
        <div className="quick-cost-total" role="group" aria-label={(demo ? text.demoTotalLabel : text.totalLabel)(rangeText, money)}>
          <p className="quick-cost-caption">
            <span>{demo ? text.demoCaption : text.caption}</span>
            <span>{text.currency}</span>
          </p>
          <p className="quick-cost-amount">{money}</p>
          <p className="quick-cost-line">{line}</p>
        </div>
      ) : (
        <div className="quick-cost-empty">
          <Info size={16} aria-hidden="true" />
          {demo ? (
            <p>{text.demoEmpty}</p>
          ) : (
            <div>
              <p>{text.empty}</p>
              <p className="quick-small">{text.emptyDetail}</p>
            </div>
          )}
        </div>
      )}
      {rows.length > 0 ? (
        <section className="quick-cost-breakdown">
          <h3>{text.byProvider}</h3>
          <ul>
            {rows.map((row) => (
              <li key={row.key}>
                {isCoreProviderId(row.id) ? <ProviderLogo id={row.id} size={20} /> : null}
                <span className="quick-cost-name">
                  <span title={row.name}>{row.name}</span>
                  {row.note ? <small>{row.note}</small> : null}
                  {totals.showLabels && row.label ? <small>{row.label}</small> : null}
                </span>
                <span className="quick-cost-value">{row.cost !== null ? formatCurrency(row.cost, "USD") : row.status}</span>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      <div className="quick-cost-notes">
        <p>{demo ? text.demoFootnote : text.footnote}</p>
        {hasAdditional ? <p>{text.additionalNote}</p> : null}
        {!demo && totals.unpriced > 0 ? <p>{messages().provider.history.excludes(totals.unpriced)}</p> : null}
        {rows.map((row) => (
          <UnpricedModelsList key={row.key} models={row.unpricedModels} account={row.name} />
        ))}
        {totals.rateDates.map((day) => (
          <p key={day}>{messages().provider.history.note.rateTable(formatDay(day, true))}</p>
        ))}
      </div>
    </section>
  );
}
