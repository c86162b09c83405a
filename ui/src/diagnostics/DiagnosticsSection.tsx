import { useState } from "react";
import { clearLookupLog, hasDesktopBridge, lookupRecords } from "../bridge/bridge";
import { messages } from "../i18n/language";
import type { AdditionalResult } from "../readings/types";
import type { CoreResult } from "../scheduler/core";
import { saveSupportExport } from "../settings/backup";
import type { Settings } from "../settings/settings";
import { buildDiagnosticsReport, diagnosticsText } from "./report";

interface Props {
  settings: Settings;
  core: readonly CoreResult[];
  additional: readonly AdditionalResult[];
}

// The help page's diagnostics block: a snapshot built when the block appears and
// again only on request, previewed exactly as it would be saved.
export function DiagnosticsSection({ settings, core, additional }: Props) {
  const text = messages().settings.diagnostics;
  const snapshot = () =>
    diagnosticsText(
      buildDiagnosticsReport(
        { settings, core, additional, lookups: lookupRecords(), native: hasDesktopBridge(), userAgent: navigator.userAgent },
        Date.now(),
      ),
    );
  const [report, setReport] = useState(snapshot);
  const [status, setStatus] = useState("");
  const [exporting, setExporting] = useState(false);

  const save = () => {
    setExporting(true);
    saveSupportExport("diagnostics", report)
      .then((saved) => setStatus(saved ? text.saved : text.cancelled))
      .catch(() => setStatus(text.failed))
      .finally(() => setExporting(false));
  };
  const refresh = () => {
    setReport(snapshot());
    setStatus(text.refreshed);
  };
  const clear = () => {
    clearLookupLog();
    setReport(snapshot());
    setStatus(text.cleared);
  };

  return (
    <section className="quick-diagnostics">
      <h3>{text.heading}</h3>
      <div className="quick-actions">
        <button type="button" disabled={exporting} onClick={save}>
          {text.export}
        </button>
        <button type="button" disabled={exporting} onClick={refresh}>
          {text.refresh}
        </button>
        <button type="button" className="text-button" disabled={exporting} onClick={clear}>
          {text.clear}
        </button>
      </div>
      {status ? (
        <p className="quick-section-status" role="status">
          {status}
        </p>
      ) : null}
      <details className="quick-diagnostics-preview">
        <summary>{text.preview}</summary>
        <pre>{report}</pre>
      </details>
    </section>
  );
}
