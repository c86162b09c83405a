import { useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import { ModalDialog } from "../components/ModalDialog";
import { messages } from "../i18n/language";
import { currentConsentVersion, type Settings } from "../settings/settings";
import { LegalDocuments } from "./LegalDocuments";

// Covers the page until the user agrees; it cannot be dismissed.
export function ConsentDialog({ updateSettings }: { updateSettings: (change: Partial<Settings>) => boolean }) {
  const text = messages().connections.legal;
  const [agreed, setAgreed] = useState(false);
  const [status, setStatus] = useState("");
  return (
    <ModalDialog title={text.title} dismissible={false} className="consent-dialog">
      <p>{text.intro}</p>
      <LegalDocuments />
      <label className="consent-check">
        <input type="checkbox" checked={agreed} onChange={(event) => setAgreed(event.target.checked)} />
        <span>{text.agree}</span>
      </label>
      <div className="modal-actions">
        <button
          type="button"
          className="primary"
          disabled={!agreed}
          onClick={() => updateSettings({ legalVersion: currentConsentVersion })}
        >
          {text.accept}
        </button>
        <button
          type="button"
          onClick={() => {
            setStatus("");
            invokeCommand("quit_app").catch(() => setStatus(text.quitFailed));
          }}
        >
          {text.quit}
        </button>
      </div>
      {status ? (
        <p className="modal-status" role="status">
          {status}
        </p>
      ) : null}
    </ModalDialog>
  );
}
