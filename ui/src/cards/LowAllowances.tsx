import { ChevronRight } from "lucide-react";
import { formatNumber, formatPercent } from "../i18n/format";
import { messages, translateNative } from "../i18n/language";
import { resetText } from "../readings/calculations";
import type { LowAllowance } from "../readings/lowAllowances";
import type { Settings } from "../settings/settings";

const shownFirst = 3;

export function LowAllowances({
  entries,
  settings,
  now,
  choose,
}: {
  entries: readonly LowAllowance[];
  settings: Pick<Settings, "resetStyle" | "timeFormat">;
  now: number;
  choose: (entry: LowAllowance) => void;
}) {
  if (entries.length === 0) return null;
  const text = messages();
  const entry = (item: LowAllowance) => (
    <li key={`${item.reading.providerId}:${item.reading.connection}`}>
      <button type="button" className="low-allowance" title={item.choice.name} onClick={() => choose(item)}>
        <span className="low-allowance-name">{item.choice.name}</span>
        <span className="low-allowance-window">
          {translateNative(item.reading.label)}
          {item.reading.resetAt !== null ? ` · ${resetText(item.reading, now, settings)}` : ""}
        </span>
        <strong>{text.common.percentLeft(formatPercent(item.left))}</strong>
        <ChevronRight size={14} aria-hidden="true" className="chevron" />
      </button>
    </li>
  );
  const rest = entries.slice(shownFirst);
  return (
    <section className="low-allowances" aria-labelledby="low-allowances-heading">
      <h2 id="low-allowances-heading">{text.panel.overview.lowAllowances}</h2>
      <ul>{entries.slice(0, shownFirst).map(entry)}</ul>
      {rest.length > 0 ? (
        <details>
          <summary>{text.panel.overview.otherAccounts(formatNumber(rest.length))}</summary>
          <ul>{rest.map(entry)}</ul>
        </details>
      ) : null}
    </section>
  );
}
