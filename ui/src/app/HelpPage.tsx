import { messages } from "../i18n/language";
import { NotAffiliatedLine } from "../cards/notices";
import { AppMark } from "./AppMark";
import { appVersion } from "../bridge/types";

export const buildId = __TESSALINE_BUILD_ID__;

export function HelpPage({ openConnections, openDialog }: { openConnections: () => void; openDialog: (dialog: "license" | "reset") => void }) {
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
