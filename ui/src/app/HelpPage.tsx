import { messages } from "../i18n/language";
import { NotAffiliatedLine } from "../cards/notices";
import { AppMark } from "./AppMark";
import { appVersion, buildId } from "../bridge/types";
import { DiagnosticsSection } from "../diagnostics/DiagnosticsSection";
import type { AdditionalResult } from "../readings/types";
import type { CoreResult } from "../scheduler/core";
import type { Settings } from "../settings/settings";

interface Props {
  openConnections: () => void;
  openDialog: (dialog: "license" | "reset") => void;
  settings: Settings;
  core: readonly CoreResult[];
  additional: readonly AdditionalResult[];
}

export function HelpPage({ openConnections, openDialog, settings, core, additional }: Props) {
  const text = messages().panel.help;
  return (
    <section className="quick-help">
      <div className="quick-help-title">
        <AppMark size={38} />
        <div>
          <h2>{text.titleLine1}</h2>
          <p>{text.titleLine2}</p>
        </div>
      </div>
      <p className="quick-help-lead">{text.lead}</p>
      <section>
        <h3>{text.connectHeading}</h3>
        <p>{text.connectBody}</p>
        <button type="button" onClick={openConnections}>
          {text.manageConnections}
        </button>
      </section>
      <DiagnosticsSection settings={settings} core={core} additional={additional} />
      <section className="quick-legal">
        <h3>{text.legalHeading}</h3>
        <p>{text.version(appVersion, buildId, text.licenseSummary)}</p>
        <NotAffiliatedLine />
        <div className="quick-legal-actions">
          <button type="button" onClick={() => openDialog("license")}>
            {text.viewLicense}
          </button>
          <button type="button" onClick={() => openDialog("reset")}>
            {text.resetPreferences}
          </button>
        </div>
      </section>
    </section>
  );
}
