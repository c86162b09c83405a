import { startTransition, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { UsageAlerts } from "../alerts/UsageAlerts";
import { hasDesktopBridge } from "../bridge/bridge";
import { isCoreProviderId } from "../bridge/types";
import { OverviewPage } from "../cards/OverviewPage";
import { AdditionalCard } from "../cards/AdditionalCard";
import { usePendingWrites } from "../connections/pending";
import type { CostRange } from "../costs/costs";
import { currentLanguage, messages } from "../i18n/language";
import { useNotifications } from "../notifications/useNotifications";
import { accountLabelText } from "../readings/calculations";
import { freshReadings } from "../readings/fresh";
import type { LowAllowance } from "../readings/lowAllowances";
import { validateAdditionalSnapshot } from "../scheduler/additional";
import { useAdditionalReaders, useCoreReaders, useLocalDiscovery } from "../scheduler/hooks";
import { hasConsent, resetPreferences } from "../settings/settings";
import { usePanelShortcut } from "../settingsPage/desktop";
import { useSettings } from "../settings/useSettings";
import { useClock, usePanelHeight, useTraySummary, useTransientMessage, useUsageWake } from "./effects";
import { Footer } from "./Footer";
import { Header } from "./Header";
import type { HelpDialog } from "./HelpDialogs";
import { useLanguageSync } from "./languageSync";
import { orderedCards, panelModel } from "./panel";
import { sizesPanelAndWakes } from "./platform";
import { Rail } from "./Rail";
import { followTheme } from "./theme";
import { lazyComponent } from "./lazyComponent";

// What the first screen does not show loads when it is first needed, keeping the page's first
// script small.
const ProviderPage = lazyComponent(() => import("../cards/ProviderPage"), "ProviderPage");
const HelpPage = lazyComponent(() => import("./HelpPage"), "HelpPage");
const ConnectionsPage = lazyComponent(() => import("../connections/ConnectionsPage"), "ConnectionsPage");
const SettingsPage = lazyComponent(() => import("../settingsPage/SettingsPage"), "SettingsPage");
const CostsPage = lazyComponent(() => import("../costs/CostsPage"), "CostsPage");
const HelpDialogs = lazyComponent(() => import("./HelpDialogs"), "HelpDialogs");
const ConsentDialog = lazyComponent(() => import("../consent/ConsentDialog"), "ConsentDialog");

const bridgeGate = { bridge: hasDesktopBridge() };

// The panel: the rail, the page in view with its header and status lines, the
// footer, and the dialogs over them.
export function QuickView() {
  const [message, setMessage] = useTransientMessage();
  const { settings, latest, updateSettings } = useSettings(setMessage);
  const [page, setPageState] = useState("overview");
  const [selectedConnection, setSelectedConnection] = useState("");
  const [menuOpen, setMenuOpen] = useState(false);
  const [costRange, setCostRange] = useState<CostRange>("Today");
  const [dialog, setDialog] = useState<HelpDialog | undefined>();
  const [mountTime] = useState(() => Date.now());
  const [demoCycleStart, setDemoCycleStart] = useState(mountTime);
  const scroll = useRef<HTMLDivElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const now = Date.now();

  const setPage = useCallback((next: string) => {
    setMenuOpen(false);
    // A page that has not loaded yet leaves the current one on screen until it arrives.
    startTransition(() => setPageState(next));
  }, []);

  // ---- start-up order: pending credential writes, language, shortcut, readers, discovery --
  const pending = usePendingWrites(settings, bridgeGate.bridge, updateSettings);
  useLanguageSync(settings.language ?? "system");
  const text = messages();
  const shortcut = usePanelShortcut(bridgeGate.bridge, settings.panelShortcut, (panelShortcut) => updateSettings({ panelShortcut }));
  const core = useCoreReaders(settings, bridgeGate);
  const additional = useAdditionalReaders(settings, bridgeGate);
  const discovery = useLocalDiscovery(settings, bridgeGate, updateSettings);

  const cards = useMemo(() => orderedCards(settings, core.results, mountTime), [settings, core.results, mountTime]);
  // The notification engine starts after the readers and local discovery.
  const notifications = useNotifications({
    desktop: bridgeGate.bridge,
    settings,
    readings: (at) => freshReadings(settings, core.connections, cards, additional.results, at),
    now,
    updateSettings,
  });
  const model = panelModel({ settings, page, selectedConnection, now, demoCycleStart, cards, core, additional });

  // ---- page fallbacks -----------------------------------------------------------
  useEffect(() => {
    if (model.pageGone) setPageState("overview");
  });
  useEffect(() => {
    scroll.current?.scrollTo?.({ top: 0 });
    setMenuOpen(false);
    setMessage("");
  }, [page, setMessage]);

  // ---- theme ----------------------------------------------------------------------
  useEffect(() => {
    document.documentElement.classList.add("tray-panel");
  }, []);
  useEffect(() => followTheme(settings.theme), [settings.theme]);

  const refreshAll = () => {
    discovery.refresh();
    core.refresh();
    additional.refresh();
    setDemoCycleStart(Date.now());
    setMenuOpen(false);
    setMessage("");
  };

  // ---- clock, wake, height, menu bar ------------------------------------------
  const tick = useClock(settings, cards, additional.results.flatMap((r) => (r.snapshot ? [r.snapshot] : [])), now);
  useUsageWake(sizesPanelAndWakes(), [core.nextRefreshAt, additional.nextRefreshAt, tick.nextDisplayChange, notifications.nextReminderAt], () => {
    core.recheck();
    additional.recheck();
    notifications.recheck();
    tick.now();
  });
  usePanelHeight(rootRef, page, sizesPanelAndWakes(), bridgeGate.bridge, () => setMessage(text.settings.panelResizeFailed));
  useTraySummary(bridgeGate.bridge, model.tray, () => setMessage(text.panel.messages.menuBarFailed));

  const chooseLow = (entry: LowAllowance) => {
    if (isCoreProviderId(entry.choice.provider)) setSelectedConnection(entry.choice.connection);
    setPage(entry.choice.view);
    scroll.current?.focus({ preventScroll: true });
  };
  const openConnections = () => setPage("connections");

  let body;
  if (page === "overview") {
    body = (
      <OverviewPage
        settings={settings}
        now={now}
        cards={model.overviewCards}
        results={core.results}
        loading={core.loading}
        hasAdditional={model.railAdditional.length > 0}
        additional={additional.results}
        bridge={bridgeGate.bridge}
        retryAdditional={(id) => additional.refresh(id)}
        lowAllowances={model.lowAllowances}
        chooseLow={chooseLow}
        setPage={setPage}
        updateSettings={updateSettings}
        retry={(connection) => core.refresh(connection)}
      />
    );
  } else if (model.pageProvider) {
    body = (
      <ProviderPage
        settings={settings}
        now={now}
        cards={model.providerCards}
        selectedCard={model.selectedCard}
        selectedResult={model.selectedResult}
        loading={core.loading}
        select={setSelectedConnection}
        retry={(connection) => core.refresh(connection)}
        openConnections={openConnections}
      />
    );
  } else if (page === "help")
    body = (
      <HelpPage
        openConnections={openConnections}
        openDialog={setDialog}
        settings={settings}
        core={core.results}
        additional={additional.results}
      />
    );
  else if (page === "connections")
    body = (
      <ConnectionsPage
        settings={settings}
        latest={latest}
        updateSettings={updateSettings}
        bridge={bridgeGate.bridge}
        discovery={discovery}
        rowResult={(id) => {
          const key = (settings.tokenProviders as string[]).includes(id) ? `token-${id}` : id;
          return core.results.find((result) => result.key === key);
        }}
        coreChanged={core.tokenChanged}
        additionalResults={additional.results}
        additionalChanged={additional.tokenChanged}
        validateSnapshot={validateAdditionalSnapshot}
        pending={pending}
      />
    );
  else if (model.additionalPageResult)
    body = (
      <AdditionalCard
        result={model.additionalPageResult}
        settings={settings}
        now={now}
        detailed
        bridge={bridgeGate.bridge}
        retry={() => additional.refresh(model.additionalPageResult!.id)}
      />
    );
  else if (page === "settings") {
    body = (
      <SettingsPage
        settings={settings}
        latest={latest}
        updateSettings={updateSettings}
        cards={cards}
        additional={additional.results}
        now={now}
        bridge={bridgeGate.bridge}
        shortcut={shortcut}
        notifications={notifications}
        openConnections={openConnections}
      />
    );
  }
  else if (page === "costs") {
    body = (
      <CostsPage
        results={core.results}
        demoCards={cards}
        range={costRange}
        setRange={setCostRange}
        demo={settings.demo}
        hasAdditional={model.railAdditional.length > 0}
      />
    );
  }
  else body = <section className={`quick-page quick-page-${page.replace(":", "-")}`} />;

  return (
    <div ref={rootRef} className="quick-panel" data-language={currentLanguage()}>
      <Rail page={page} setPage={setPage} core={model.railCore} additional={model.railAdditional} showCosts={model.anyProvider} />
      <main className="quick-body">
        <div ref={scroll} className="quick-scroll" aria-label={text.panel.content} tabIndex={-1} role="region">
          <div className="quick-content">
            <Header
              title={model.title}
              demo={settings.demo}
              planBadge={model.planBadge}
              planTitle={accountLabelText(model.selectedCard?.accountLabel)}
              additionalPlan={model.additionalPageResult?.snapshot?.plan ?? undefined}
              loading={model.anyLoading}
              refreshAll={refreshAll}
            />
            <UsageAlerts settings={settings} cards={cards} additionalResults={additional.results} now={now} />
            <Suspense fallback={null}>{body}</Suspense>
            {model.statusLines.length > 0 || message ? (
              <div className="quick-status-lines" role="status">
                {model.statusLines.map((line) => (
                  <p key={line}>{line}</p>
                ))}
                {message ? <p>{message}</p> : null}
              </div>
            ) : null}
          </div>
        </div>
        <Footer
          minutes={model.minutes}
          status={model.status}
          loading={model.anyLoading}
          menuOpen={menuOpen}
          setMenuOpen={setMenuOpen}
          refreshAll={refreshAll}
          setPage={setPage}
          setMessage={setMessage}
        />
      </main>
      <Suspense fallback={null}>
        {dialog ? (
          <HelpDialogs
            dialog={dialog}
            close={() => setDialog(undefined)}
            reset={() => {
              if (updateSettings(resetPreferences(latest.current))) {
                setDialog(undefined);
                setMessage(text.panel.messages.preferencesReset);
              }
            }}
          />
        ) : null}
        {bridgeGate.bridge && !hasConsent(settings) ? <ConsentDialog updateSettings={updateSettings} /> : null}
      </Suspense>
    </div>
  );
}
