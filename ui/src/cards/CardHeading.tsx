import { ChevronDown } from "lucide-react";
import type { ReactNode } from "react";
import { messages } from "../i18n/language";

export interface Fold {
  collapsed: boolean;
  toggle: () => void;
}

export function CardHeading({ title, label, secondary, fold }: { title: string; label: string; secondary?: ReactNode; fold?: Fold }) {
  const text = messages().provider.heading;
  return (
    <div className="quick-provider-heading">
      <h2 aria-label={title}>
        {fold ? (
          <button
            type="button"
            className="quick-provider-toggle"
            aria-expanded={!fold.collapsed}
            aria-label={fold.collapsed ? text.expand(label) : text.collapse(label)}
            title={fold.collapsed ? text.expandTitle : text.collapseTitle}
            onClick={fold.toggle}
          >
            <ChevronDown size={14} aria-hidden="true" className="chevron" />
            <span title={title}>{title}</span>
          </button>
        ) : (
          title
        )}
      </h2>
      {secondary}
    </div>
  );
}
