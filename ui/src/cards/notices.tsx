import { messages } from "../i18n/language";

export function UnofficialBadge() {
  const text = messages().common;
  return (
    <span className="unofficial-badge" title={text.cursorUnofficial}>
      {text.unofficial}
    </span>
  );
}

export function CursorNotice({ className = "" }: { className?: string }) {
  return (
    <p className={`unofficial-note ${className}`.trim()}>
      <UnofficialBadge /> {messages().common.cursorUnofficial}
    </p>
  );
}

export function NotAffiliatedLine() {
  return <p className="not-affiliated">{messages().common.notAffiliated}</p>;
}
