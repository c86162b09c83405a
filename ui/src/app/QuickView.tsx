import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { hasDesktopBridge, invokeCommand } from "../bridge/bridge";
import { type CoreProviderId, isCoreProviderId } from "../bridge/types";
import { demoCards } from "../cards/demo";
import { ProviderCard } from "../cards/ProviderCard";
import { findCatalogEntry, orderAdditional } from "../catalog/catalog";
import { AppSelect } from "../components/AppSelect";
import { ModalDialog } from "../components/ModalDialog";
import { ConsentDialog } from "../consent/ConsentDialog";
import { LegalDocuments } from "../consent/LegalDocuments";
import { formatCurrency } from "../i18n/format";
import { currentLanguage, messages, translateNative } from "../i18n/language";
import { accountLabelText, planDisplayName, trayPinChoices, visibleMetrics } from "../readings/calculations";
import { freshReadings } from "../readings/fresh";
import { type LowAllowance, lowAllowances } from "../readings/lowAllowances";
import { type CoreCard, coreProviderColors, coreProviderNames } from "../readings/types";
import { useAdditionalReaders, useCoreReaders, useLocalDiscovery } from "../scheduler/hooks";
import {
  hasConsent,
  liveClaudeAllowed,
  loadSettings,
  refreshIntervalMs,
  resetPreferences,
  type Settings,
  settingsKey,
  storeSettings,
  toggleExpandedCard,
} from "../settings/settings";
import { composeTray } from "../summary/tray";
import { useClock, usePanelHeight, useTraySummary, useUsageWake } from "./effects";
import { footerMinutes, footerStatus } from "./footer";
import { Footer } from "./Footer";
import { HelpPage } from "./HelpPage";
import { LowAllowances } from "./LowAllowances";
import { sizesPanelAndWakes } from "./platform";
import { Rail, type RailAdditional } from "./Rail";
import { followTheme } from "./theme";

type SettingsChange = Partial<Settings> | ((current: Settings) => Partial<Settings>);

const messageLifeMs = 8_000;
const bridgeGate = { bridge: hasDesktopBridge() };

export function QuickView() {
  const [settings, setSettingsState] = useState<Settings>(() => loadSettings());
  const latest = useRef(settings);
  const [page, setPageState] = useState("overview");
  const [selectedConnection, setSelectedConnection] = useState("");
  const [menuOpen, setMenuOpen] = useState(false);
  const [message, setMessageState] = useState("");
  const [dialog, setDialog] = useState<"license" | "reset" | undefined>();
  const [mountTime] = useState(() => Date.now());
  const [demoCycleStart, setDemoCycleStart] = useState(mountTime);
  const scroll = useRef<HTMLDivElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const messageTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const now = Date.now();
  const text = messages();

  const setMessage = useCallback((next: string) => {
    clearTimeout(messageTimer.current);
    setMessageState(next);
    if (next) messageTimer.current = setTimeout(() => setMessageState(""), messageLifeMs);
  }, []);

  const updateSettings = useCallback(
    (change: SettingsChange): boolean => {
      const current = latest.current;
      const partial = typeof change === "function" ? change(current) : change;
      if (Object.keys(partial).length === 0) return true;
      const next = { ...current, ...partial };
      if (!storeSettings(next)) {
        setMessage(text.panel.messages.settingsNotSaved);
        return false;
      }
      latest.current = next;
      setSettingsState(next);
      setMessage("");
      return true;
    },
    [setMessage, text],
  );

  const setPage = useCallback((next: string) => {
    setMenuOpen(false);
    setPageState(next);
  }, []);

  // ---- start-up order: language, readers, discovery ------------------------------
  useLanguageSync();
  const core = useCoreReaders(settings, bridgeGate);
  const additional = useAdditionalReaders(settings, bridgeGate);
  const discovery = useLocalDiscovery(settings, bridgeGate, updateSettings);

  // ---- derived values ---------------------------------------------------------
  const demo = settings.demo;
  const order = settings.providerOrder;
  const cards: CoreCard[] = useMemo(() => {
    const list = demo ? demoCards(mountTime, settings) : core.results.flatMap((result) => (result.provider ? [result.provider] : []));
    return list
      .map((card, index) => ({ card, index }))
      .sort((a, b) => order.indexOf(a.card.id as CoreProviderId) - order.indexOf(b.card.id as CoreProviderId) || a.index - b.index)
      .map(({ card }) => card);
  }, [demo, mountTime, settings, core.results, order]);

  const railAdditional: RailAdditional[] = demo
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
  const railCore = order.filter((id) => settings.enabled.includes(id) && connected.has(id));
  const anyProvider = railCore.length + railAdditional.length > 0;
  const anyLoading = core.loading || additional.loading;
  const consentMissing = bridgeGate.bridge && !hasConsent(settings);

  // ---- page fallbacks -----------------------------------------------------------
  useEffect(() => {
    if (isCoreProviderId(page) && !railCore.includes(page)) setPageState("overview");
    else if (page.startsWith("additional:") && !railAdditional.some((c) => `additional:${c.id}` === page)) setPageState("overview");
    else if (page === "costs" && !anyProvider) setPageState("overview");
  });
  useEffect(() => {
    scroll.current?.scrollTo?.({ top: 0 });
    setMenuOpen(false);
    setMessage("");
  }, [page, setMessage]);

  // ---- settings from other documents, theme -------------------------------------
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== settingsKey) return;
      const next = loadSettings();
      latest.current = next;
      setSettingsState(next);
    };
    window.addEventListener("storage", onStorage);
    document.documentElement.classList.add("tray-panel");
    return () => window.removeEventListener("storage", onStorage);
  }, []);
  useEffect(() => followTheme(settings.theme), [settings.theme]);

  // ---- refresh ------------------------------------------------------------------
  const refreshAll = () => {
    discovery.refresh();
    core.refresh();
    additional.refresh();
    setDemoCycleStart(Date.now());
    setMenuOpen(false);
    setMessage("");
  };

  // ---- provider page ---------------------------------------------------------
  const pageProvider = isCoreProviderId(page) ? page : undefined;
  const providerCards: CoreCard[] = pageProvider
    ? [
        ...cards.filter((card) => card.id === pageProvider),
        ...(demo
          ? []
          : core.results
              .filter((result) => result.id === pageProvider && !result.provider && result.error)
              .map((result): CoreCard => placeholderCard(result.id, result.key, result.label, result.quotaFailure, settings))),
      ]
    : [];
  const selectedCard = providerCards.find((card) => card.connectionKey === selectedConnection) ?? providerCards[0];
  const selectedResult = selectedCard ? core.results.find((result) => result.key === selectedCard.connectionKey) : undefined;
  const additionalPageId = page.startsWith("additional:") ? page.slice(11) : undefined;
  const additionalPageResult = additional.results.find((result) => result.id === additionalPageId);

  // ---- clock, wake, height, menu bar ------------------------------------------
  const fresh = freshReadings(settings, core.connections, cards, additional.results, now);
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
  const recheckAll = () => {
    core.recheck();
    additional.recheck();
  };
  const tick = useClock(settings, cards, additional.results.flatMap((r) => (r.snapshot ? [r.snapshot] : [])), now);
  useUsageWake(
    sizesPanelAndWakes(),
    [core.nextRefreshAt, additional.nextRefreshAt, tick.nextDisplayChange],
    () => {
      recheckAll();
      tick.now();
    },
  );
  usePanelHeight(rootRef, page, sizesPanelAndWakes(), bridgeGate.bridge, () => setMessage(text.settings.panelResizeFailed));
  useTraySummary(bridgeGate.bridge, tray, () => setMessage(text.panel.messages.menuBarFailed));

  // ---- header -----------------------------------------------------------------
  const title = additionalPageId
    ? (findCatalogEntry(additionalPageId)?.name ?? text.panel.titles.fallback)
    : pageProvider
      ? coreProviderNames[pageProvider]
      : ((text.panel.titles as Record<string, string>)[page] ?? text.panel.titles.fallback);
  let planBadge: string | undefined;
  if (pageProvider && selectedCard) {
    const badges = text.panel.badges;
    if (selectedCard.historyOnly) planBadge = badges.localHistory;
    else if (visibleMetrics(selectedCard, now).length > 0)
      planBadge = selectedCard.cached ? badges.cachedQuotas : translateNative(planDisplayName(selectedCard));
    else if (selectedResult?.quotaLoading) planBadge = badges.reading;
    else if (selectedCard.quotaState === "rate_limited") planBadge = badges.rateLimited;
    else if (selectedCard.quotaState === "sign_in_required") planBadge = badges.signIn;
    else planBadge = badges.unavailable;
  }

  // ---- footer -------------------------------------------------------------------
  const interval = refreshIntervalMs(settings);
  const nextRefresh = [core.nextRefreshAt, additional.nextRefreshAt].filter((t): t is number => t !== null);
  const minutes = footerMinutes({
    demo,
    intervalMs: interval,
    now,
    demoCycleStart,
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

  // ---- status lines -----------------------------------------------------------------
  const statusLines = demo
    ? []
    : core.results
        .filter((result) => page === "overview" || result.id === pageProvider)
        .filter((result) => !(pageProvider && selectedCard && result.key === selectedCard.connectionKey))
        .filter((result) => (result.loading && !result.provider) || result.error)
        .map((result) => {
          const label = accountLabelText(result.label);
          const name = label ? `${coreProviderNames[result.id]} · ${label}` : coreProviderNames[result.id];
          return result.loading && !result.provider ? text.panel.readingProvider(name) : `${name}: ${translateNative(result.error)}`;
        });

  const chooseLow = (entry: LowAllowance) => {
    if (isCoreProviderId(entry.choice.provider)) setSelectedConnection(entry.choice.connection);
    setPage(entry.choice.view);
    scroll.current?.focus({ preventScroll: true });
  };

  const foldFor = (card: CoreCard) => {
    const key = `core:${card.id}:${card.connectionKey}`;
    return {
      collapsed: !(settings.expandedCards ?? []).includes(key),
      toggle: () => updateSettings((current) => ({ expandedCards: toggleExpandedCard(current.expandedCards ?? [], key) })),
    };
  };

  const overview = (
    <>
      {!demo ? (
        <LowAllowances
          entries={lowAllowances(fresh, trayPinChoices(settings))}
          settings={settings}
          now={now}
          choose={chooseLow}
        />
      ) : null}
      {cards.length > 0 ? (
        <div className={`quick-providers${settings.compactOverview ? " is-compact" : ""}`}>
          {cards.map((card) => (
            <ProviderCard
              key={`${card.id}:${card.connectionKey}`}
              card={card}
              settings={settings}
              now={now}
              error={core.results.find((r) => r.key === card.connectionKey)?.error}
              fold={foldFor(card)}
            />
          ))}
        </div>
      ) : null}
      {cards.length === 0 && railAdditional.length === 0 && !core.loading ? (
        <div className="quick-empty">
          <p>{text.panel.overview.empty}</p>
          <button type="button" className="primary" onClick={() => setPage("connections")}>
            {text.panel.overview.chooseProviders}
          </button>
        </div>
      ) : null}
      {demo && cards.length > 0 ? (
        <button type="button" className="quick-sample-spend" onClick={() => setPage("costs")}>
          {text.panel.overview.sampleSpend} {formatCurrency(cards.reduce((sum, card) => sum + (card.spendToday ?? 0), 0), "USD")}
        </button>
      ) : null}
    </>
  );

  const providerPage = pageProvider ? (
    providerCards.length > 0 && selectedCard ? (
      <>
        {providerCards.length > 1 ? (
          <div className="quick-account-choice">
            <span>{text.panel.providerPage.localAccount}</span>
            <AppSelect
              label={text.panel.providerPage.localAccount}
              value={selectedCard.connectionKey}
              onChange={setSelectedConnection}
              options={providerCards.map((card) => ({
                value: card.connectionKey,
                text: accountLabelText(card.accountLabel) ?? text.panel.defaultProfile,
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
          retry={() => core.refresh(selectedCard.connectionKey)}
          busy={selectedCard.historyOnly ? selectedResult?.historyLoading === true : selectedResult?.quotaLoading === true}
          reconnect={() => setPage("connections")}
        />
      </>
    ) : !core.loading ? (
      <div className="quick-empty">
        <p>{text.panel.providerPage.notConnected}</p>
        <button type="button" onClick={() => setPage("connections")}>
          {text.panel.providerPage.connectionOptions}
        </button>
      </div>
    ) : null
  ) : null;

  let body;
  if (page === "overview") body = overview;
  else if (pageProvider) body = providerPage;
  else if (page === "help") body = <HelpPage openConnections={() => setPage("connections")} openDialog={setDialog} />;
  else if (page === "connections") {
    body = (
      <section className="quick-connections">
        {discovery.checking ? <p className="quick-status">{text.panel.status.checkingLocal}</p> : null}
        {discovery.error ? <p className="quick-status">{translateNative(discovery.error)}</p> : null}
      </section>
    );
  } else if (page === "settings") body = <section className="quick-settings" />;
  else body = <section className={`quick-page quick-page-${page.replace(":", "-")}`} />;

  return (
    <div ref={rootRef} className="quick-panel" data-language={currentLanguage()}>
      <Rail page={page} setPage={setPage} core={railCore} additional={railAdditional} showCosts={anyProvider} />
      <main className="quick-body">
        <div ref={scroll} className="quick-scroll" aria-label={text.panel.content} tabIndex={-1} role="region">
          <div className="quick-content">
            <header className="quick-header">
              <h1>{title}</h1>
              {demo ? <span className="quick-badge">{text.panel.demoBadge}</span> : null}
              {planBadge ? (
                <span className="quick-badge quick-plan-badge" title={accountLabelText(selectedCard?.accountLabel)}>
                  {planBadge}
                </span>
              ) : null}
              {additionalPageResult?.snapshot?.plan ? (
                <span className="quick-badge">{translateNative(additionalPageResult.snapshot.plan)}</span>
              ) : null}
              <button
                type="button"
                className="icon-button quick-refresh"
                aria-label={text.panel.refreshUsage}
                title={text.panel.refreshUsage}
                disabled={anyLoading}
                onClick={refreshAll}
              >
                <RefreshCw size={15} aria-hidden="true" />
              </button>
            </header>
            {body}
            {statusLines.length > 0 || message ? (
              <div className="quick-status-lines" role="status">
                {statusLines.map((line) => (
                  <p key={line}>{line}</p>
                ))}
                {message ? <p>{message}</p> : null}
              </div>
            ) : null}
          </div>
        </div>
        <Footer
          minutes={minutes}
          status={status}
          loading={anyLoading}
          menuOpen={menuOpen}
          setMenuOpen={setMenuOpen}
          refreshAll={refreshAll}
          setPage={setPage}
          setMessage={setMessage}
        />
      </main>
      {dialog === "license" ? (
        <ModalDialog title={text.panel.dialogs.licenseTitle} onClose={() => setDialog(undefined)}>
          <p>{text.panel.dialogs.licenseIntro}</p>
          <LegalDocuments />
          <div className="modal-actions">
            <button type="button" className="primary" onClick={() => setDialog(undefined)}>
              {text.common.done}
            </button>
          </div>
        </ModalDialog>
      ) : null}
      {dialog === "reset" ? (
        <ModalDialog title={text.panel.dialogs.resetTitle} onClose={() => setDialog(undefined)}>
          <p>{text.panel.dialogs.resetIntro}</p>
          <div className="modal-actions">
            <button
              type="button"
              className="primary"
              onClick={() => {
                if (updateSettings(resetPreferences(latest.current))) {
                  setDialog(undefined);
                  setMessage(text.panel.messages.preferencesReset);
                }
              }}
            >
              {text.panel.dialogs.resetConfirm}
            </button>
            <button type="button" onClick={() => setDialog(undefined)}>
              {text.common.cancel}
            </button>
          </div>
        </ModalDialog>
      ) : null}
      {consentMissing ? <ConsentDialog updateSettings={updateSettings} /> : null}
    </div>
  );
}

function placeholderCard(
  id: CoreProviderId,
  key: string,
  label: string | undefined,
  failure: { code: CoreCard["quotaState"]; retryAt?: number } | undefined,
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
    ...(failure?.retryAt !== undefined ? { retryAt: failure.retryAt } : {}),
    quotaLoading: false,
    historyLoading: false,
  };
}

// The language in force is told to the core once it applies.
function useLanguageSync() {
  const language = currentLanguage();
  useLayoutEffect(() => {
    document.documentElement.classList.remove("loading-initial-language");
  }, []);
  useEffect(() => {
    if (hasDesktopBridge()) invokeCommand("set_language", { language }).catch(() => undefined);
  }, [language]);
}
