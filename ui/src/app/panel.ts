import { type CoreProviderId, isCoreProviderId, type TrayPayload } from "../bridge/types";
import { demoCards } from "../cards/demo";
import { findCatalogEntry, orderAdditional } from "../catalog/catalog";
import type { CoreConnection } from "../connections/connections";
import { messages, translateNative } from "../i18n/language";
import { coreConnectionName, planDisplayName, trayPinChoices, visibleMetrics } from "../readings/calculations";
import { freshReadings } from "../readings/fresh";
import { type LowAllowance, lowAllowances } from "../readings/lowAllowances";
import { type AdditionalResult, type CoreCard, coreProviderColors, coreProviderNames } from "../readings/types";
import type { CoreResult } from "../scheduler/core";
import { type AdditionalConnection, liveClaudeAllowed, refreshIntervalMs, type Settings } from "../settings/settings";
import { composeTray } from "../summary/tray";
import { footerMinutes, footerStatus } from "./footer";

// What the panel shows, worked out from the settings, the readers' results and
// the page in view. Plain functions, so that the panel's rules are tested without
// rendering it.

export interface PanelInputs {
  settings: Settings;
  page: string;
  selectedConnection: string;
  now: number;
  demoCycleStart: number;
  // The built-in cards in provider order (see orderedCards).
  cards: readonly CoreCard[];
  core: {
    connections: readonly CoreConnection[];
    results: readonly CoreResult[];
    loading: boolean;
    updatedAt: number | null;
    nextRefreshAt: number | null;
  };
  additional: { results: readonly AdditionalResult[]; loading: boolean; nextRefreshAt: number | null };
}

export interface PanelModel {
  railCore: CoreProviderId[];
  railAdditional: AdditionalConnection[];
  anyProvider: boolean;
  anyLoading: boolean;
  // The page in view is no longer offered: the panel returns to the overview.
  pageGone: boolean;
  pageProvider?: CoreProviderId;
  providerCards: CoreCard[];
  // The overview's cards: a connection whose read failed before it had anything
  // to show gets a card that says so, with its own retry.
  overviewCards: CoreCard[];
  selectedCard?: CoreCard;
  selectedResult?: CoreResult;
  additionalPageResult?: AdditionalResult;
  title: string;
  planBadge?: string;
  lowAllowances: LowAllowance[];
  tray: TrayPayload;
  minutes: number;
  status: string;
  statusLines: string[];
}

// The cards of the built-in connections (sample cards in demo mode) in the
// user's provider order.
export function orderedCards(settings: Settings, results: readonly CoreResult[], mountTime: number): CoreCard[] {
  const list = settings.demo ? demoCards(mountTime, settings) : results.flatMap((result) => (result.provider ? [result.provider] : []));
  return inProviderOrder(list, settings.providerOrder);
}

// Stable: several connections of one provider keep their order.
function inProviderOrder(list: readonly CoreCard[], order: readonly CoreProviderId[]): CoreCard[] {
  return list
    .map((card, index) => ({ card, index }))
    .sort((a, b) => order.indexOf(a.card.id as CoreProviderId) - order.indexOf(b.card.id as CoreProviderId) || a.index - b.index)
    .map(({ card }) => card);
}

// The card of a connection that has nothing to show yet but an error.
export function placeholderCard(
  id: CoreProviderId,
  key: string,
  label: string | undefined,
  failure: { code: CoreCard["quotaState"]; kind?: CoreCard["failureKind"]; retryAt?: number } | undefined,
  settings: Settings,
): CoreCard {
  const live = id !== "claude" || liveClaudeAllowed(settings);
  return {
    id,
    name: coreProviderNames[id],
    color: coreProviderColors[id],
    plan: "",
    initials: "",
    metrics: [],
    spendToday: null,
    cached: false,
    historyOnly: !live,
    tokenOnly: key.startsWith("token-"),
    connectionKey: key,
    ...(label ? { accountLabel: label } : {}),
    ...(live ? { quotaState: failure?.code ?? "unavailable" } : {}),
    ...(live && failure?.kind ? { failureKind: failure.kind } : {}),
    ...(failure?.retryAt !== undefined ? { retryAt: failure.retryAt } : {}),
    quotaLoading: false,
    historyLoading: false,
  };
}

function railEntries(settings: Settings) {
  const demo = settings.demo;
  const railAdditional = demo
    ? []
    : orderAdditional(
        (settings.additionalConnections ?? []).filter((c) => c.enabled && findCatalogEntry(c.id)?.state === "ready"),
        settings.additionalProviderOrder ?? [],
      );
  const connected = new Set<CoreProviderId>(
    demo
      ? settings.enabled
      : [
          ...settings.liveProviders,
          ...settings.profiles
            .filter((p) => !p.paused && !(settings.tokenProviders as string[]).includes(p.providerId))
            .map((p) => p.providerId),
        ],
  );
  const railCore = settings.providerOrder.filter((id) => settings.enabled.includes(id) && connected.has(id));
  return { railCore, railAdditional };
}

function planBadgeText(card: CoreCard, result: CoreResult | undefined, now: number): string {
  const badges = messages().panel.badges;
  if (card.historyOnly) return badges.localHistory;
  if (visibleMetrics(card, now).length > 0) return card.cached ? badges.cachedQuotas : (translateNative(planDisplayName(card)) ?? "");
  if (result?.quotaLoading) return badges.reading;
  if (card.quotaState === "rate_limited") return badges.rateLimited;
  if (card.quotaState === "sign_in_required") return badges.signIn;
  return badges.unavailable;
}

export function panelModel(inputs: PanelInputs): PanelModel {
  const { settings, page, now, cards, core, additional } = inputs;
  const text = messages().panel;
  const demo = settings.demo;
  const { railCore, railAdditional } = railEntries(settings);
  const anyProvider = railCore.length + railAdditional.length > 0;
  const anyLoading = core.loading || additional.loading;

  const pageGone =
    (isCoreProviderId(page) && !railCore.includes(page)) ||
    (page.startsWith("additional:") && !railAdditional.some((c) => `additional:${c.id}` === page)) ||
    (page === "costs" && !anyProvider);

  const pageProvider = isCoreProviderId(page) ? page : undefined;
  const failedCards = demo
    ? []
    : core.results
        .filter((result) => railCore.includes(result.id) && !result.provider && result.error)
        .map((result): CoreCard => placeholderCard(result.id, result.key, result.label, result.quotaFailure, settings));
  const providerCards: CoreCard[] = pageProvider
    ? [...cards.filter((card) => card.id === pageProvider), ...failedCards.filter((card) => card.id === pageProvider)]
    : [];
  const overviewCards = failedCards.length > 0 ? inProviderOrder([...cards, ...failedCards], settings.providerOrder) : [...cards];
  const selectedCard = providerCards.find((card) => card.connectionKey === inputs.selectedConnection) ?? providerCards[0];
  const selectedResult = selectedCard ? core.results.find((result) => result.key === selectedCard.connectionKey) : undefined;
  const additionalPageId = page.startsWith("additional:") ? page.slice(11) : undefined;
  const additionalPageResult = additional.results.find((result) => result.id === additionalPageId);

  const title = additionalPageId
    ? (findCatalogEntry(additionalPageId)?.name ?? text.titles.fallback)
    : pageProvider
      ? coreProviderNames[pageProvider]
      : ((text.titles as Record<string, string>)[page] ?? text.titles.fallback);

  const tray = composeTray({
    settings,
    now,
    records: cards,
    coreResults: core.results,
    additional: additional.results,
    page,
    ...(selectedCard ? { selectedRecord: selectedCard } : {}),
    railCore,
    railAdditional: railAdditional.map((c) => c.id),
  });

  const nextRefresh = [core.nextRefreshAt, additional.nextRefreshAt].filter((t): t is number => t !== null);
  const minutes = footerMinutes({
    demo,
    intervalMs: refreshIntervalMs(settings),
    now,
    demoCycleStart: inputs.demoCycleStart,
    nextRefreshAt: nextRefresh.length > 0 ? Math.min(...nextRefresh) : null,
    refreshMinutes: settings.refreshMinutes,
  });
  const lastSuccessAt = pageProvider
    ? (selectedResult?.lastSuccessAt ?? null)
    : additionalPageId
      ? (additionalPageResult?.lastSuccessAt ?? null)
      : Math.max(core.updatedAt ?? 0, ...additional.results.map((r) => r.lastSuccessAt ?? 0));
  const status = footerStatus({
    demo,
    now,
    timeFormat: settings.timeFormat,
    pageKind: pageProvider ? "provider" : additionalPageId ? "additional" : "other",
    ...(pageProvider && selectedCard ? { selectedCard } : {}),
    ...(additionalPageResult?.snapshot ? { additionalCached: additionalPageResult.snapshot.cached } : {}),
    ...(additionalPageResult?.retryAt !== undefined ? { additionalRetryAt: additionalPageResult.retryAt } : {}),
    lastSuccessAt,
    anyProvider,
    anyLoading,
  });

  // A card without windows to show tells its own failure (see ProviderCard); a status line
  // would say it twice.
  const failureOnCard = (result: CoreResult) =>
    overviewCards.some((card) => card.connectionKey === result.key && !card.historyOnly && visibleMetrics(card, now).length === 0);
  const statusLines = demo
    ? []
    : core.results
        .filter((result) => page === "overview" || result.id === pageProvider)
        .filter((result) => !(pageProvider && selectedCard && result.key === selectedCard.connectionKey))
        .filter((result) => !(page === "overview" && failureOnCard(result)))
        .filter((result) => (result.loading && !result.provider) || result.error)
        .map((result) => {
          const name = coreConnectionName(result.id, result.label);
          return result.loading && !result.provider ? text.readingProvider(name) : `${name}: ${translateNative(result.error)}`;
        });

  return {
    railCore,
    railAdditional,
    anyProvider,
    anyLoading,
    pageGone,
    ...(pageProvider ? { pageProvider } : {}),
    providerCards,
    overviewCards,
    ...(selectedCard ? { selectedCard } : {}),
    ...(selectedResult ? { selectedResult } : {}),
    ...(additionalPageResult ? { additionalPageResult } : {}),
    title,
    ...(pageProvider && selectedCard ? { planBadge: planBadgeText(selectedCard, selectedResult, now) } : {}),
    lowAllowances: demo ? [] : lowAllowances(freshReadings(settings, core.connections, cards, additional.results, now), trayPinChoices(settings)),
    tray,
    minutes,
    status,
    statusLines,
  };
}
