import { ModalDialog } from "../components/ModalDialog";
import { LegalDocuments } from "../consent/LegalDocuments";
import { messages } from "../i18n/language";

export type HelpDialog = "license" | "reset";

// The dialogs the help page opens: the licence, and resetting the display preferences.
export function HelpDialogs({ dialog, close, reset }: { dialog: HelpDialog | undefined; close: () => void; reset: () => void }) {
  const text = messages();
  if (dialog === "license") {
    return (
      <ModalDialog title={text.panel.dialogs.licenseTitle} onClose={close}>
        <p>{text.panel.dialogs.licenseIntro}</p>
        <LegalDocuments />
        <div className="modal-actions">
          <button type="button" className="primary" onClick={close}>
            {text.common.done}
          </button>
        </div>
      </ModalDialog>
    );
  }
  if (dialog === "reset") {
    return (
      <ModalDialog title={text.panel.dialogs.resetTitle} onClose={close}>
        <p>{text.panel.dialogs.resetIntro}</p>
        <div className="modal-actions">
          <button type="button" className="primary" onClick={reset}>
            {text.panel.dialogs.resetConfirm}
          </button>
          <button type="button" onClick={close}>
            {text.common.cancel}
          </button>
        </div>
      </ModalDialog>
    );
  }
  return null;
}
