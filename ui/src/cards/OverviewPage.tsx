import { formatCurrency } from "../i18n/format";
import { messages } from "../i18n/language";
import type { LowAllowance } from "../readings/lowAllowances";
import type { AdditionalResult, CoreCard } from "../readings/types";
import type { CoreResult } from "../scheduler/core";
import { type Settings, toggleExpandedCard } from "../settings/settings";
import type { SettingsChange } from "../settings/useSettings";
import { AdditionalCard } from "./AdditionalCard";
import { LowAllowances } from "./LowAllowances";
import { ProviderCard } from "./ProviderCard";

// Every connected provider's card, the low allowances above them.
export function OverviewPage({
  settings,
  now,
  cards,
  results,
  loading,
  hasAdditional,
  additional,
  bridge,
  retryAdditional,
  lowAllowances,
  chooseLow,
  setPage,
  updateSettings,
  retry,
}: {
  settings: Settings;
  now: number;
  cards: readonly CoreCard[];
  results: readonly CoreResult[];
  loading: boolean;
  hasAdditional: boolean;
  additional: readonly AdditionalResult[];
  bridge: boolean;
  retryAdditional: (id: string) => void;
  lowAllowances: readonly LowAllowance[];
  chooseLow: (entry: LowAllowance) => void;
  setPage: (page: string) => void;
  updateSettings: (change: SettingsChange) => boolean;
  retry: (connection: string) => void;
}) {
  const text = messages().panel.overview;
  // A card folds under its key in the expanded-cards list.
  const foldFor = (key: string) => ({
    collapsed: !(settings.expandedCards ?? []).includes(key),
    toggle: () => updateSettings((current) => ({ expandedCards: toggleExpandedCard(current.expandedCards ?? [], key) })),
  });
  return (
    <>
      {!settings.demo ? <LowAllowances entries={lowAllowances} settings={settings} now={now} choose={chooseLow} /> : null}
      {cards.length > 0 ? (
        <div className={`quick-providers${settings.compactOverview ? " is-compact" : ""}`}>
          {cards.map((card) => (
            <ProviderCard
              key={`${card.id}:${card.connectionKey}`}
              card={card}
              settings={settings}
              now={now}
              error={results.find((r) => r.key === card.connectionKey)?.error}
              fold={foldFor(`core:${card.id}:${card.connectionKey}`)}
              retry={() => retry(card.connectionKey)}
              reconnect={() => setPage("connections")}
            />
          ))}
        </div>
      ) : null}
      {additional.length > 0 ? (
        <div className={`quick-providers additional-providers${settings.compactOverview ? " is-compact" : ""}`}>
          {additional.map((result) => (
            <AdditionalCard
              key={result.id}
              result={result}
              settings={settings}
              now={now}
              detailed={false}
              bridge={bridge}
              retry={() => retryAdditional(result.id)}
              fold={foldFor(`additional:${result.id}`)}
            />
          ))}
        </div>
      ) : null}
      {cards.length === 0 && !hasAdditional && !loading ? (
        <div className="quick-empty">
          <p>{text.empty}</p>
          <button type="button" className="primary" onClick={() => setPage("connections")}>
            {text.chooseProviders}
          </button>
        </div>
      ) : null}
      {settings.demo && cards.length > 0 ? (
        <button type="button" className="quick-sample-spend" onClick={() => setPage("costs")}>
          {text.sampleSpend} {formatCurrency(cards.reduce((sum, card) => sum + (card.spendToday ?? 0), 0), "USD")}
        </button>
      ) : null}
    </>
  );
}
