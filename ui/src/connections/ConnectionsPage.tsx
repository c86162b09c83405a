import { messages, translateNative } from "../i18n/language";

// The connections page: so far, the state of the check for local connections.
export function ConnectionsPage({ discovery }: { discovery: { checking: boolean; error: string } }) {
  const text = messages().panel.status;
  return (
    <section className="quick-connections">
      {discovery.checking ? <p className="quick-status">{text.checkingLocal}</p> : null}
      {discovery.error ? <p className="quick-status">{translateNative(discovery.error)}</p> : null}
    </section>
  );
}
