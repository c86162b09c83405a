import { Download } from "lucide-react";
import { useId, useState } from "react";
import { AppSelect } from "../components/AppSelect";
import { messages } from "../i18n/language";
import type { CoreCard } from "../readings/types";
import type { Settings } from "../settings/settings";
import type { SettingsChange } from "../settings/useSettings";
import { type ExportFormat, exportUsage, hasAvailableHistory } from "./usageExport";

const historyWindows = [30, 90, 365] as const;

// The history window the readers use, and the two export buttons.
export function ExportSection({
  settings,
  cards,
  updateSettings,
}: {
  settings: Settings;
  cards: readonly CoreCard[];
  updateSettings: (change: SettingsChange) => boolean;
}) {
  const text = messages().provider.exports;
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState("");
  const noteId = useId();
  const csvReady = cards.some(hasAvailableHistory);

  const run = async (format: ExportFormat) => {
    setBusy(true);
    setStatus("");
    try {
      const saved = await exportUsage(cards, settings.demo, format);
      setStatus(saved === false ? text.cancelled : text.created);
    } catch {
      setStatus(text.failed);
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <label className="quick-field">
        <span>{text.window}</span>
        <AppSelect
          label={text.window}
          value={String(settings.historyDays)}
          options={historyWindows.map((days) => ({ value: String(days), text: text.days(days) }))}
          onChange={(value) => updateSettings({ historyDays: Number(value) as Settings["historyDays"] })}
        />
      </label>
      <div className="quick-actions">
        <button type="button" disabled={busy || !csvReady} aria-describedby={csvReady ? undefined : noteId} onClick={() => run("csv")}>
          <Download size={16} aria-hidden="true" /> {text.csv}
        </button>
        <button type="button" disabled={busy || cards.length === 0} onClick={() => run("json")}>
          <Download size={16} aria-hidden="true" /> {text.json}
        </button>
      </div>
      {csvReady ? null : (
        <p id={noteId} className="quick-note">
          {text.csvNeedsHistory}
          {cards.some((card) => card.id === "cursor") ? text.cursorJsonOnly : ""}
        </p>
      )}
      <p className="quick-note">{text.about}</p>
      <p className="quick-section-status" role="status">
        {status}
      </p>
    </>
  );
}
