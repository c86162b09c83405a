import { AppSelect } from "../components/AppSelect";
import { messages } from "../i18n/language";
import { accountLabelText } from "../readings/calculations";
import type { CoreCard } from "../readings/types";
import type { CoreResult } from "../scheduler/core";
import type { Settings } from "../settings/settings";
import { ProviderCard } from "./ProviderCard";

// One built-in provider in detail, with a choice between its accounts.
export function ProviderPage({
  settings,
  now,
  cards,
  selectedCard,
  selectedResult,
  loading,
  select,
  retry,
  openConnections,
}: {
  settings: Settings;
  now: number;
  cards: readonly CoreCard[];
  selectedCard: CoreCard | undefined;
  selectedResult: CoreResult | undefined;
  loading: boolean;
  select: (connection: string) => void;
  retry: (connection: string) => void;
  openConnections: () => void;
}) {
  const text = messages().panel;
  if (cards.length === 0 || !selectedCard) {
    if (loading) return null;
    return (
      <div className="quick-empty">
        <p>{text.providerPage.notConnected}</p>
        <button type="button" onClick={openConnections}>
          {text.providerPage.connectionOptions}
        </button>
      </div>
    );
  }
  return (
    <>
      {cards.length > 1 ? (
        <div className="quick-account-choice">
          <span>{text.providerPage.localAccount}</span>
          <AppSelect
            label={text.providerPage.localAccount}
            value={selectedCard.connectionKey}
            onChange={select}
            options={cards.map((card) => ({
              value: card.connectionKey,
              text: accountLabelText(card.accountLabel) ?? text.defaultProfile,
            }))}
          />
        </div>
      ) : null}
      <ProviderCard
        card={selectedCard}
        settings={settings}
        now={now}
        detailed
        error={selectedResult?.error}
        health={selectedResult ?? {}}
        retry={() => retry(selectedCard.connectionKey)}
        busy={selectedCard.historyOnly ? selectedResult?.historyLoading === true : selectedResult?.quotaLoading === true}
        reconnect={openConnections}
      />
    </>
  );
}
