import { useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import { findCatalogEntry } from "../catalog/catalog";
import { UnlockControl, isLocked } from "../connections/controls";
import { formatDateTime } from "../i18n/format";
import { messages, translateNative } from "../i18n/language";
import { visibleReadings } from "../readings/calculations";
import type { AdditionalResult } from "../readings/types";
import { formatAmount } from "../scheduler/additional";
import type { Settings } from "../settings/settings";
import { CardHeading, type Fold } from "./CardHeading";
import { ConnectionHealth } from "./ConnectionHealth";
import { MeterRow } from "./MeterRow";

// The card of one additional provider: a compact heading on the overview, the dashboard link
// and the connection's health on the provider's own page.
export function AdditionalCard({
  result,
  settings,
  now,
  detailed,
  bridge,
  fold,
  retry,
}: {
  result: AdditionalResult;
  settings: Settings;
  now: number;
  detailed: boolean;
  bridge: boolean;
  fold?: Fold;
  retry: () => void;
}) {
  const text = messages().connections.additional;
  const entry = findCatalogEntry(result.id);
  const name = entry?.name ?? result.id;
  const [dashboardFailed, setDashboardFailed] = useState(false);
  const snapshot = result.snapshot;
  const usable = snapshot ? visibleReadings(snapshot, now) : { metrics: [], amounts: [] };
  const waiting = result.loading || (result.retryAt !== undefined && result.retryAt > now);
  const title = result.label !== name ? `${name} · ${result.label}` : name;
  const collapsed = !detailed && fold?.collapsed;

  const openDashboard = async () => {
    setDashboardFailed(false);
    if (!bridge) {
      window.open(entry!.dashboard, "_blank", "noopener");
      return;
    }
    try {
      await invokeCommand("open_provider_page", { providerId: result.id, page: "usage" });
    } catch {
      setDashboardFailed(true);
    }
  };

  return (
    <article
      className={`quick-provider additional-card${collapsed ? " is-collapsed" : ""}${snapshot?.cached ? " is-cached" : ""}`}
      data-provider={result.id}
    >
      {!detailed ? (
        <CardHeading
          title={title}
          label={name}
          secondary={snapshot?.plan ? <span className="quick-plan">{translateNative(snapshot.plan)}</span> : undefined}
          {...(fold ? { fold } : {})}
        />
      ) : (
        <div className="additional-links">
          {entry?.dashboard ? (
            <button type="button" onClick={() => void openDashboard()}>
              {text.dashboard}
            </button>
          ) : null}
          <ConnectionHealth health={result} settings={settings} retry={retry} disabled={waiting} />
        </div>
      )}
      {result.loading && !snapshot ? <p className="quick-status">{text.readingNamed(name)}</p> : null}
      {snapshot?.cached ? (
        <p className="quick-status">
          {usable.metrics.length + usable.amounts.length > 0
            ? text.cachedFrom(formatDateTime(snapshot.fetchedAt, settings.timeFormat))
            : text.cachedExpired}
        </p>
      ) : null}
      {snapshot
        ? usable.metrics.map((metric) => (
            <MeterRow key={metric.label} provider={{ id: result.id, name, cached: snapshot.cached }} metric={metric} settings={settings} now={now} />
          ))
        : null}
      {usable.amounts.length > 0 ? (
        <dl className="additional-amounts" aria-label={text.amounts(name)}>
          {usable.amounts.map((amount) => (
            <div key={amount.label}>
              <dt>{translateNative(amount.label)}</dt>
              <dd title={[String(amount.value), amount.currency ?? amount.unit].filter(Boolean).join(" ")}>{formatAmount(amount)}</dd>
            </div>
          ))}
        </dl>
      ) : null}
      {snapshot?.notice && !collapsed ? <p className="additional-notice">{translateNative(snapshot.notice)}</p> : null}
      {result.error ? (
        isLocked(result.error) ? (
          <p className="quick-error">
            {messages().connections.keychain.needsPermission}{" "}
            <UnlockControl
              connectionId={`external-${result.id}`}
              name={name}
              error={result.error}
              buttonText={messages().connections.keychain.unlockShort}
              onUnlocked={retry}
            />
          </p>
        ) : (
          <p className="quick-error">
            {translateNative(result.error)}{" "}
            <button type="button" disabled={waiting} onClick={retry}>
              {text.retry}
            </button>
          </p>
        )
      ) : null}
      {detailed && snapshot ? <p className="quick-footnote">{text.reportedBy(name, formatDateTime(snapshot.fetchedAt, settings.timeFormat))}</p> : null}
      {dashboardFailed ? <p role="status">{text.dashboardFailed}</p> : null}
    </article>
  );
}
