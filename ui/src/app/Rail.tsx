import type { CoreProviderId } from "../bridge/types";
import { ProviderLogo } from "../cards/ProviderLogo";
import { findCatalogEntry } from "../catalog/catalog";
import { CatalogMark } from "../components/CatalogMark";
import { Icon } from "../components/Icon";
import { messages } from "../i18n/language";
import { coreProviderNames } from "../readings/types";
import { AppMark } from "./AppMark";

export interface RailAdditional {
  id: string;
  label: string;
}

export function Rail({
  page,
  setPage,
  core,
  additional,
  showCosts,
}: {
  page: string;
  setPage: (page: string) => void;
  core: readonly CoreProviderId[];
  additional: readonly RailAdditional[];
  showCosts: boolean;
}) {
  const text = messages().panel;
  // The entry of the page in view has no tooltip: the desktop's web view keeps a tooltip shown
  // after the click that opened the page, over the page's own heading.
  const entry = (target: string, tooltip: string) => ({
    className: `quick-rail-button${page === target ? " active" : ""}`,
    "aria-current": page === target ? ("page" as const) : undefined,
    title: page === target ? undefined : tooltip,
    onClick: () => setPage(target),
    type: "button" as const,
  });
  const iconEntry = (target: string, icon: "activity" | "link" | "info" | "settings", label: string) => (
    <button {...entry(target, label)} aria-label={label}>
      <Icon name={icon} filled={page === target} />
    </button>
  );
  return (
    <nav className="quick-rail" aria-label={text.navigation}>
      <button {...entry("overview", text.pages.overview)} aria-label={text.pages.overview}>
        <AppMark size={25} />
      </button>
      <div className="quick-rail-providers">
        {core.map((id) => (
          <button key={id} {...entry(id, coreProviderNames[id])} aria-label={text.providerDetails(coreProviderNames[id])}>
            <ProviderLogo id={id} size={22} />
          </button>
        ))}
        {additional.map((connection) => {
          const name = findCatalogEntry(connection.id)?.name ?? connection.id;
          return (
            <button
              key={connection.id}
              {...entry(`additional:${connection.id}`, connection.label)}
              aria-label={text.providerDetails(name)}
            >
              <CatalogMark id={connection.id} size={22} />
            </button>
          );
        })}
      </div>
      {showCosts ? iconEntry("costs", "activity", text.pages.costs) : null}
      <div className="quick-rail-bottom">
        {iconEntry("connections", "link", text.pages.connections)}
        {iconEntry("help", "info", text.pages.help)}
        {iconEntry("settings", "settings", text.pages.settings)}
      </div>
    </nav>
  );
}
