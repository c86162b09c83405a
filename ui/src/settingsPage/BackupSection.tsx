import { type ChangeEvent, useRef, useState } from "react";
import { hasDesktopBridge, invokeCommand } from "../bridge/bridge";
import { ModalDialog } from "../components/ModalDialog";
import { messages } from "../i18n/language";
import {
  type BackupFields,
  backupFields,
  buildPreferencesBackup,
  changedFields,
  maxBackupBytes,
  parsePreferencesBackup,
  saveSupportExport,
  undoChange,
} from "../settings/backup";
import type { Settings } from "../settings/settings";
import type { SettingsChange } from "../settings/useSettings";

// Export and import of the display preferences, with one undo.
export function BackupSection({
  settings,
  latest,
  updateSettings,
}: {
  settings: Settings;
  latest: { current: Settings };
  updateSettings: (change: SettingsChange) => boolean;
}) {
  const text = messages().settings.backup;
  const [waiting, setWaiting] = useState<BackupFields>();
  const [undo, setUndo] = useState<{ before: BackupFields; applied: BackupFields }>();
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState("");
  const chooser = useRef<HTMLInputElement>(null);
  const bridge = hasDesktopBridge();

  const exportPreferences = async () => {
    setBusy(true);
    try {
      setStatus((await saveSupportExport("preferences", buildPreferencesBackup(settings))) ? text.exported : text.cancelled);
    } catch {
      setStatus(text.exportFailed);
    } finally {
      setBusy(false);
    }
  };

  const take = (content: string) => {
    const parsed = parsePreferencesBackup(content);
    if (parsed.ok) setWaiting(parsed.fields);
    else setStatus(text.refused);
  };

  const importPreferences = async () => {
    if (!bridge) {
      chooser.current?.click();
      return;
    }
    setBusy(true);
    setStatus("");
    setWaiting(undefined);
    try {
      const content = await invokeCommand("open_preferences_import");
      if (content === null) setStatus(text.importCancelled);
      else take(content);
    } catch {
      setStatus(text.refused);
    } finally {
      setBusy(false);
    }
  };

  const chosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.target;
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setStatus("");
    setWaiting(undefined);
    if (file.size > maxBackupBytes) {
      setStatus(text.refused);
      return;
    }
    try {
      take(await file.text());
    } catch {
      setStatus(text.refused);
    }
  };

  const apply = () => {
    if (!waiting) return;
    const before = backupFields(latest.current);
    if (updateSettings(waiting)) {
      setUndo({ before, applied: waiting });
      setWaiting(undefined);
      setStatus(text.imported);
    } else setStatus(messages().panel.messages.settingsNotSaved);
  };

  const undoImport = () => {
    if (!undo) return;
    if (updateSettings(undoChange(latest.current, undo.before, undo.applied))) {
      setUndo(undefined);
      setStatus(text.undone);
    } else setStatus(messages().panel.messages.settingsNotSaved);
  };

  const changes = waiting ? changedFields(settings, waiting) : [];
  return (
    <>
      <p className="quick-note">{text.description}</p>
      <div className="quick-actions">
        <button type="button" disabled={busy} onClick={exportPreferences}>
          {text.export}
        </button>
        <button type="button" disabled={busy} onClick={importPreferences}>
          {text.import}
        </button>
        {undo ? (
          <button type="button" className="text-button" onClick={undoImport}>
            {text.undo}
          </button>
        ) : null}
      </div>
      <input ref={chooser} type="file" hidden accept=".json,application/json" aria-label={text.file} onChange={chosen} />
      {waiting ? null : (
        <p className="quick-section-status" role="status">
          {status}
        </p>
      )}
      {waiting ? (
        <ModalDialog title={text.title} onClose={() => setWaiting(undefined)}>
          {changes.length > 0 ? (
            <>
              <p>{text.willChange}</p>
              <ul>
                {changes.map((name) => (
                  <li key={name}>{text.fields[name]}</li>
                ))}
              </ul>
            </>
          ) : (
            <p>{text.matches}</p>
          )}
          <p>{text.kept}</p>
          <p className="quick-section-status" role="status">
            {status}
          </p>
          <div className="modal-actions">
            <button type="button" className="primary" disabled={changes.length === 0} onClick={apply}>
              {text.apply}
            </button>
            <button type="button" onClick={() => setWaiting(undefined)}>
              {messages().common.cancel}
            </button>
          </div>
        </ModalDialog>
      ) : null}
    </>
  );
}
