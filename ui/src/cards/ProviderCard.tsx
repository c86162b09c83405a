import { ExternalLink } from "lucide-react";
import { type ReactNode, useState } from "react";
import { hasDesktopBridge, invokeCommand, retryWaitText } from "../bridge/bridge";
import type { CoreProviderId } from "../bridge/types";
import { recordedDay } from "../history/days";
import { formatCompact, formatCurrency, formatDateTime, formatNumber, formatTime } from "../i18n/format";
import { messages, translateNative } from "../i18n/language";
import { accountLabelText, extraUsageVisible, planDisplayName, visibleMetrics } from "../readings/calculations";
import type { CoreCard } from "../readings/types";
import type { Settings } from "../settings/settings";
import { CardHeading, type Fold } from "./CardHeading";
import { ConnectionHealth, type Health } from "./ConnectionHealth";
import { demoDailyCosts, demoRangeCost } from "./demo";
import { HistoryBlock } from "./HistoryBlock";
import { MeterRow } from "./MeterRow";
import { formatMoney } from "./money";
import { type QuotaFailure, quotaFailure } from "./failure";
import { CursorNotice, UnofficialBadge } from "./notices";

type CardSettings = Pick<Settings, "remaining" | "resetStyle" | "timeFormat" | "pacing" | "demo" | "historyDays">;

export interface ProviderCardProps {
  card: CoreCard;
  settings: CardSettings;
  now: number;
  detailed?: boolean;
  error?: string;
  reconnect?: () => void;
  retry?: () => void;
  health?: Health;
  busy?: boolean;
  fold?: Fold;
}

// Preview-mode pages of the built-in providers (configuration).
const previewPages: Record<CoreProviderId, { status: string; usage: string }> = {
  claude: { status: "https://status.anthropic.com", usage: "https://claude.ai/settings/usage" },
  codex: { status: "https://status.openai.com", usage: "https://chatgpt.com/codex/settings/usage" },
  cursor: { status: "https://status.cursor.com", usage: "https://cursor.com/dashboard" },
};


function planText(card: CoreCard): string {
  if (card.plan === "Local history") return messages().panel.badges.localHistory;
  return translateNative(planDisplayName(card)) ?? "";
}

export function ProviderCard(props: ProviderCardProps) {
  const { card, settings, now, detailed = false, error, busy = false } = props;
  const [pageError, setPageError] = useState("");
  const text = messages();
  const p = text.provider;
  const shown = visibleMetrics(card, now);
  const rateLimited = card.quotaState === "rate_limited";
  const waiting = rateLimited && typeof card.retryAt === "number" && card.retryAt > now;
  const label = accountLabelText(card.accountLabel);
  const plan = planText(card);
  const parts: ReactNode[] = [];

  const openPage = (page: "status" | "usage") => {
    if (!hasDesktopBridge()) {
      window.open(previewPages[card.id as CoreProviderId][page], "_blank", "noopener,noreferrer");
      return;
    }
    invokeCommand("open_provider_page", { providerId: card.id, page }).then(
      () => undefined,
      () => setPageError(p.links.openFailed),
    );
  };

  if (!detailed) {
    const tooltip = [label, plan].filter(Boolean).join(" · ");
    parts.push(
      <CardHeading
        key="heading"
        title={card.name}
        label={label ? `${card.name} · ${label}` : card.name}
        fold={props.fold}
        secondary={
          <span className="quick-provider-plan" title={tooltip}>
            {label ? `${label} · ` : ""}
            {plan}
            {card.id === "cursor" ? (
              <>
                {" "}
                <UnofficialBadge />
              </>
            ) : null}
          </span>
        }
      />,
    );
  } else {
    parts.push(
      <div key="links" className="quick-links">
        <button type="button" onClick={() => openPage("status")}>
          {p.links.status} <ExternalLink size={12} aria-hidden="true" />
        </button>
        <button type="button" onClick={() => openPage("usage")}>
          {p.links.usage} <ExternalLink size={12} aria-hidden="true" />
        </button>
        {props.health && props.retry ? (
          <ConnectionHealth health={props.health} settings={settings} retry={props.retry} disabled={busy || waiting} />
        ) : null}
      </div>,
    );
    if (card.id === "cursor") parts.push(<CursorNotice key="cursor" className="quick-info" />);
    if (card.historyOnly) {
      parts.push(
        <section key="subscription-status" className="quick-subscription-status" aria-label={p.subscriptionStatus.label}>
          <h3>{p.subscriptionStatus.heading}</h3>
          <p>{p.subscriptionStatus.body}</p>
        </section>,
      );
    }
  }

  if (card.historyOnly) parts.push(<p key="local" className="quick-info quick-local-note">{localLine(card, detailed)}</p>);

  if (shown.length === 0 && !card.historyOnly) {
    if (!detailed) {
      // A failed read says so on its own card, with the action its provider page offers.
      parts.push(
        error && !card.quotaLoading ? (
          <p key="no-metrics" className="quick-info" role="status" title={translateNative(error)}>
            <FailureLine failure={quotaFailure(card, error, now)} busy={busy} reconnect={props.reconnect} retry={props.retry} />
          </p>
        ) : (
          <p key="no-metrics" className="quick-info">
            {card.quotaLoading ? p.quota.readingLimits : card.history?.available ? p.quota.unavailableWithHistory : p.quota.unavailable}
          </p>
        ),
      );
    } else {
      const windows = card.id === "cursor" ? ["Monthly"] : ["Session", "Weekly"];
      const caption = rateLimited ? p.quota.rateLimited : card.quotaLoading ? p.quota.reading : p.quota.unavailableCaption;
      parts.push(
        <div
          key="placeholders"
          className="quick-metrics quick-metrics-unavailable"
          role="group"
          aria-label={card.quotaLoading ? p.quota.readingLive : p.quota.liveUnavailable}
        >
          {windows.map((window) => (
            <div key={window} className="quick-metric">
              <div className="quick-metric-title">
                <h3>{translateNative(window)}</h3>
                <span className="quick-state unavailable" aria-hidden="true" />
              </div>
              <div className="quick-meter is-unavailable" />
              <div className="quick-metric-caption">
                <span>{caption}</span>
                {card.quotaLoading ? null : <span className="quick-reset">{p.quota.resetUnavailable}</span>}
              </div>
            </div>
          ))}
        </div>,
      );
      parts.push(
        <div key="reconnect" className="quick-reconnect" role="status" title={translateNative(error)}>
          <FailureLine failure={quotaFailure(card, error, now)} busy={busy} reconnect={props.reconnect} retry={props.retry} />
        </div>,
      );
    }
  }

  if (card.cached && shown.length > 0) {
    const notice = p.cache.notice(
      formatTime(card.fetchedAt ?? 0, settings.timeFormat),
      rateLimited,
      waiting ? retryWaitText(card.retryAt!, now) : undefined,
    );
    parts.push(
      <p key="cache" className="quick-reconnect quick-cache-notice" role="status">
        {notice}
      </p>,
    );
  }

  if (shown.length > 0) {
    const first = detailed ? shown.slice(0, 2) : shown;
    parts.push(
      <div key="meters" className="quick-metrics" role="group">
        {first.map((metric, index) => (
          <MeterRow key={`${metric.label}-${index}`} provider={card} metric={metric} settings={settings} now={now} />
        ))}
      </div>,
    );
  }

  if (card.id === "claude" && !settings.demo) parts.push(<ExtraUsage key="extra" card={card} now={now} />);

  if (detailed && shown.length > 2) {
    parts.push(
      <details key="more" className="quick-more-limits">
        <summary>{p.moreLimits(formatNumber(shown.length - 2))}</summary>
        {shown.slice(2).map((metric, index) => (
          <MeterRow key={`${metric.label}-${index}`} provider={card} metric={metric} settings={settings} now={now} />
        ))}
      </details>,
    );
  }

  if (card.id === "claude" && !settings.demo && !card.cached && shown.length > 0 && typeof card.fetchedAt === "number") {
    parts.push(
      <p key="checked" className="quick-detail-caption" title={formatDateTime(card.fetchedAt, settings.timeFormat)}>
        {p.lastChecked(formatTime(card.fetchedAt, settings.timeFormat))}
      </p>,
    );
  }

  if (detailed && card.id === "codex" && !settings.demo) parts.push(<CodexAccountSection key="codex" card={card} settings={settings} />);

  if (detailed) parts.push(<Activity key="activity" card={card} settings={settings} error={error} />);

  if (pageError) {
    parts.push(
      <p key="page-error" className="quick-card-status" role="status">
        {pageError}
      </p>,
    );
  }

  const classes = ["quick-provider", detailed ? "quick-detail" : props.fold?.collapsed ? "is-collapsed" : ""].filter(Boolean);
  return (
    <article className={classes.join(" ")} data-provider={card.id} data-connection={card.connectionKey}>
      {parts}
    </article>
  );
}

function FailureLine({
  failure,
  busy,
  reconnect,
  retry,
}: {
  failure: QuotaFailure;
  busy: boolean;
  reconnect: (() => void) | undefined;
  retry: (() => void) | undefined;
}) {
  const q = messages().provider.quota;
  return (
    <>
      <span>{failure.text}</span>{" "}
      {failure.action === "none" ? null : failure.action === "connect" ? (
        <button type="button" onClick={reconnect}>
          {q.connect}
        </button>
      ) : (
        <button type="button" disabled={failure.action === "waiting" || busy} onClick={retry}>
          {failure.action === "waiting" ? q.waiting : q.retry}
        </button>
      )}
    </>
  );
}

function localLine(card: CoreCard, detailed: boolean): string {
  const local = messages().provider.local;
  if (detailed) return local.detailNote;
  const history = card.history;
  if (!history?.available) return card.historyLoading ? local.reading : local.none;
  const today = recordedDay(
    history,
    history.days.find((day) => day.date === history.today),
  );
  return today ? local.today(today.totalTokens, formatCompact(today.totalTokens)) : local.todayNotRecorded;
}

function ExtraUsage({ card, now }: { card: CoreCard; now: number }) {
  const extra = card.claudeExtraUsage;
  if (!extra || !extraUsageVisible(card, now)) return null;
  const text = messages().provider.extraUsage;
  return (
    <section className="quick-extra-usage" aria-label={text.label}>
      <h3>{text.heading}</h3>
      <dl>
        <dt>{text.spent}</dt>
        <dd>{formatMoney(extra.spent, extra.currency, extra.decimalPlaces)}</dd>
        <dt>{text.monthlyLimit}</dt>
        <dd>
          {extra.monthlyLimit === null ? text.notReported : formatMoney(extra.monthlyLimit, extra.currency, extra.decimalPlaces)}
        </dd>
      </dl>
      <p>
        {text.note}
        {extra.spent === null ? text.noCurrency : ""}
      </p>
    </section>
  );
}

const maxSafe = 2 ** 53 - 1;

function CodexAccountSection({ card, settings }: { card: CoreCard; settings: CardSettings }) {
  const text = messages().provider.codex;
  const unavailable = messages().common.unavailable;
  const account = card.codexAccount ?? null;
  const credits = account?.credits ?? null;
  let creditsText: string;
  if (credits?.unlimited === true) creditsText = text.unlimited;
  else if (typeof credits?.balance === "number" && Number.isFinite(credits.balance) && credits.balance >= 0)
    creditsText = text.credits(credits.balance);
  else if (credits?.hasCredits === false) creditsText = text.noCredits;
  else if (credits?.hasCredits === true) creditsText = text.balanceUnknown;
  else creditsText = unavailable;
  const resets = account?.availableResets;
  const included = account?.includedUsageAllowed;
  const rows = (
    <dl className="quick-account-rows">
      <dt>{text.includedUsage}</dt>
      <dd>{included === true ? text.available : included === false ? text.notAvailable : unavailable}</dd>
      <dt>{text.rateLimitResets}</dt>
      <dd>
        {typeof resets === "number" && Number.isInteger(resets) && resets >= 0 && resets <= maxSafe
          ? text.resetsAvailable(resets)
          : unavailable}
      </dd>
      <dt>{text.creditsRow}</dt>
      <dd>{creditsText}</dd>
    </dl>
  );
  const present = (value: unknown) => value !== null && value !== undefined;
  const reported = present(account?.credits) || present(account?.availableResets) || present(account?.includedUsageAllowed);
  const plan = card.plan === "Local history" ? unavailable : (translateNative(planDisplayName(card)) ?? "");
  return (
    <section
      className={`quick-subscription${reported ? "" : " quick-subscription-compact"}`}
      aria-label={card.cached ? text.cachedLabel : text.label}
    >
      {reported ? rows : null}
      <details>
        <summary>
          {card.cached ? text.cachedSummary : text.summary}
          {reported ? "" : text.unavailableSuffix}
        </summary>
        {reported ? null : rows}
        <dl>
          <dt>{text.plan}</dt>
          <dd>{plan}</dd>
          <dt>{text.connection}</dt>
          <dd>{card.tokenOnly ? text.accountToken : text.localSignIn}</dd>
          {typeof card.fetchedAt === "number" ? (
            <>
              <dt>{card.cached ? text.cachedAt : text.updated}</dt>
              <dd>{formatDateTime(card.fetchedAt, settings.timeFormat)}</dd>
            </>
          ) : null}
        </dl>
        <p>{text.note}</p>
      </details>
    </section>
  );
}

function Activity({ card, settings, error }: { card: CoreCard; settings: CardSettings; error?: string }) {
  const text = messages().provider;
  const unavailable = messages().common.unavailable;
  if (settings.demo) return <SampleActivity card={card} />;
  if (card.tokenOnly) return <p className="quick-info">{text.activity.tokenOnly}</p>;
  if (card.history?.available) return <HistoryBlock card={card} history={card.history} timeFormat={settings.timeFormat} />;
  if (card.id === "cursor") return <p className="quick-info">{text.activity.cursor}</p>;
  const line = card.historyLoading
    ? text.activity.reading
    : error?.includes("history could not be read")
      ? text.activity.readFailed
      : text.activity.none;
  return (
    <section className="quick-activity">
      <dl className="quick-usage-totals">
        <dt>{text.activity.today}</dt>
        <dd>{unavailable}</dd>
        <dt>{text.activity.yesterday}</dt>
        <dd>{unavailable}</dd>
        <dt>{text.activity.lastDays(settings.historyDays)}</dt>
        <dd>{unavailable}</dd>
      </dl>
      <p className="quick-info">{line}</p>
    </section>
  );
}

const sampleShares: Record<CoreProviderId, Array<[string, number]>> = {
  claude: [
    ["Opus", 62],
    ["Sonnet", 35],
    ["Haiku", 3],
  ],
  codex: [
    ["Codex", 78],
    ["Codex Mini", 22],
  ],
  cursor: [
    ["Auto", 72],
    ["Selected model", 28],
  ],
};

function SampleActivity({ card }: { card: CoreCard }) {
  const text = messages().provider;
  const costs = demoDailyCosts[card.id as CoreProviderId];
  const largest = Math.max(...costs);
  return (
    <section className="quick-activity quick-sample">
      <dl className="quick-usage-totals" aria-label={text.sample.spending(card.name)}>
        <dt>{text.activity.today}</dt>
        <dd>{formatCurrency(card.spendToday ?? 0, "USD")}</dd>
        <dt>{text.activity.yesterday}</dt>
        <dd>{formatCurrency(demoRangeCost(card.id as CoreProviderId, "Yesterday"), "USD")}</dd>
        <dt>{text.sample.lastThirty}</dt>
        <dd>{formatCurrency(demoRangeCost(card.id as CoreProviderId, "30 Days"), "USD")}</dd>
      </dl>
      <h3>{text.sample.trend}</h3>
      <div className="quick-sparkbars" role="img" aria-label={text.sample.chart(card.name)}>
        {costs.map((cost, index) => (
          <span key={index} style={{ height: `${Math.max(5, (cost / largest) * 100)}%` }} />
        ))}
      </div>
      <ul className="quick-models">
        {sampleShares[card.id as CoreProviderId].map(([name, share]) => (
          <li key={name}>
            <span>{name}</span>
            <span>{formatNumber(share)}%</span>
          </li>
        ))}
      </ul>
      <p className="quick-info">{text.sample.note}</p>
    </section>
  );
}
