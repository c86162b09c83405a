import { RefreshCw } from "lucide-react";
import { messages, translateNative } from "../i18n/language";

export function Header({
  title,
  demo,
  planBadge,
  planTitle,
  additionalPlan,
  loading,
  refreshAll,
}: {
  title: string;
  demo: boolean;
  planBadge: string | undefined;
  planTitle: string | undefined;
  additionalPlan: string | undefined;
  loading: boolean;
  refreshAll: () => void;
}) {
  const text = messages().panel;
  return (
    <header className="quick-header">
      <h1>{title}</h1>
      {demo ? <span className="quick-badge">{text.demoBadge}</span> : null}
      {planBadge ? (
        <span className="quick-badge quick-plan-badge" title={planTitle}>
          {planBadge}
        </span>
      ) : null}
      {additionalPlan ? <span className="quick-badge">{translateNative(additionalPlan)}</span> : null}
      <button
        type="button"
        className="icon-button quick-refresh"
        aria-label={text.refreshUsage}
        title={text.refreshUsage}
        disabled={loading}
        onClick={refreshAll}
      >
        <RefreshCw size={15} aria-hidden="true" />
      </button>
    </header>
  );
}
