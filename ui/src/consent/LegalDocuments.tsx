import { useState } from "react";
import noticesPath from "virtual:third-party-notices";
import { messages } from "../i18n/language";
import { documentBlocks, licenseText, noticesChunks, privacyText } from "./documents";

const kilobytes = (characters: number) => messages().connections.legal.kilobytes(Math.ceil(characters / 1_000));

function NoticesViewer() {
  const text = messages().connections.legal;
  const [notices, setNotices] = useState<{ chunks?: string[]; failed: boolean; shown: number }>({ failed: false, shown: 1 });

  const load = () => {
    setNotices((state) => ({ ...state, failed: false }));
    fetch(noticesPath)
      .then((response) => {
        if (!response.ok) throw new Error(String(response.status));
        return response.text();
      })
      .then(
        (body) => setNotices({ chunks: noticesChunks(body), failed: false, shown: 1 }),
        () => setNotices((state) => ({ ...state, failed: true })),
      );
  };

  return (
    <details
      className="license-details"
      onToggle={(event) => {
        if ((event.currentTarget as HTMLDetailsElement).open && !notices.chunks) load();
      }}
    >
      <summary>{text.notices}</summary>
      {notices.chunks ? (
        <>
          <div className="notices-viewer" role="region" aria-label={text.noticesRegion} tabIndex={0}>
            {notices.chunks.slice(0, notices.shown).map((chunk, index) => (
              <pre key={index}>{chunk}</pre>
            ))}
          </div>
          <p className="notices-status">
            {text.showing(
              kilobytes(notices.chunks.slice(0, notices.shown).reduce((sum, chunk) => sum + chunk.length, 0)),
              kilobytes(notices.chunks.reduce((sum, chunk) => sum + chunk.length, 0)),
            )}
          </p>
          {notices.shown < notices.chunks.length ? (
            <button type="button" onClick={() => setNotices((state) => ({ ...state, shown: state.shown + 1 }))}>
              {text.showMore}
            </button>
          ) : null}
        </>
      ) : (
        <pre>{notices.failed ? text.noticesFailed : text.noticesLoading}</pre>
      )}
    </details>
  );
}

// A short document set in the panel's own line width.
function DocumentText({ text }: { text: string }) {
  return (
    <div className="legal-text">
      {documentBlocks(text).map((block, index) => (
        <p key={index} className={block.item ? "legal-item" : undefined}>
          {block.text}
        </p>
      ))}
    </div>
  );
}

export function LegalDocuments() {
  const text = messages().connections.legal;
  return (
    <div className="legal-documents">
      <details className="license-details">
        <summary>{text.license}</summary>
        <DocumentText text={licenseText} />
      </details>
      <details className="license-details">
        <summary>{text.privacy}</summary>
        <DocumentText text={privacyText} />
      </details>
      <NoticesViewer />
    </div>
  );
}
