import { useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import { type CatalogEntry, requestHosts } from "../catalog/catalog";
import { CatalogMark } from "../components/CatalogMark";
import { DialogAlert, ModalDialog } from "../components/ModalDialog";
import { messages, translateNative } from "../i18n/language";
import { hasConsent, type Settings } from "../settings/settings";
import { failureText, finishCredentialRemoval, runConnectionChange, type Update } from "./changes";
import { Announcement, ReorderHandle, UnlockControl, useReorder } from "./controls";
import { additionalToken, connectionLabel, forgetAdditionalPatch, type PickerFilter, pickerFilters, pickerLists } from "./rules";

export interface PickerResult {
  id: string;
  loading: boolean;
  error?: string;
}

export function AdditionalPicker({
  settings,
  updateSettings,
  bridge,
  results,
  changed,
  validateSnapshot,
}: {
  settings: Settings;
  updateSettings: Update;
  bridge: boolean;
  results: readonly PickerResult[];
  changed: (id: string) => void;
  validateSnapshot: (snapshot: unknown, providerId: string) => void;
}) {
  const text = messages().connections.additional;
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<PickerFilter>("all");
  const [dialog, setDialog] = useState<CatalogEntry | undefined>();
  const [disconnecting, setDisconnecting] = useState<string | undefined>();
  const [message, setMessage] = useState("");
  const errors = new Set(results.filter((r) => r.error).map((r) => r.id));
  const lists = pickerLists(settings, search, filter, errors);
  const order = lists.main.map((entry) => entry.id);
  const connection = (id: string) => (settings.additionalConnections ?? []).find((c) => c.id === id);
  const nameOf = (id: string) => lists.main.find((entry) => entry.id === id)?.name ?? id;
  const reorder = useReorder("additional", order, nameOf, (next) => updateSettings({ additionalProviderOrder: next }));
  const reorderable = search.trim() === "" && filter === "all";
  const settingsText = messages().panel.messages.settingsNotSaved;

  const disconnect = async (entry: CatalogEntry) => {
    if (disconnecting) return;
    setDisconnecting(entry.id);
    setMessage("");
    try {
      await runConnectionChange("forget_additional_provider", { providerId: entry.id }, updateSettings, (s) => forgetAdditionalPatch(s, entry.id));
      changed(entry.id);
    } catch (failure) {
      setMessage(failure === settingsText ? settingsText : text.removeFailed);
    } finally {
      setDisconnecting(undefined);
    }
  };

  const finishRemoval = async (entry: CatalogEntry) => {
    setMessage("");
    try {
      await finishCredentialRemoval(entry.id, true, updateSettings);
    } catch {
      setMessage(text.removeFailed);
    }
  };

  const openDashboard = async (entry: CatalogEntry) => {
    setMessage("");
    try {
      await invokeCommand("open_provider_page", { providerId: entry.id, page: "usage" });
    } catch {
      setMessage(text.dashboardFailed);
    }
  };

  const locked = !bridge || disconnecting !== undefined;
  return (
    <details className="additional-picker">
      <summary>{text.heading}</summary>
      <p>{text.intro}</p>
      <div className="additional-search">
        <input type="search" aria-label={text.search} placeholder={text.search} value={search} onChange={(e) => setSearch(e.target.value)} />
        <select aria-label={text.filter} value={filter} onChange={(e) => setFilter(e.target.value as PickerFilter)}>
          {pickerFilters.map((key) => (
            <option key={key} value={key}>
              {text.filters[key]}
            </option>
          ))}
        </select>
      </div>
      {lists.main.length === 0 && lists.other.length === 0 ? <p role="status">{text.noMatch}</p> : null}
      <ul className="additional-rows">
        {lists.main.map((entry) => {
          const connected = connection(entry.id) !== undefined;
          const result = results.find((r) => r.id === entry.id);
          const pendingRemoval = !connected && (settings.pendingCredentialRemovals ?? []).includes(`external-${entry.id}`);
          return (
            <li key={entry.id} className="additional-row" {...(reorderable ? reorder.rowProps(entry.id) : {})}>
              {reorderable ? <ReorderHandle {...reorder.handleProps(entry.id)} /> : null}
              <CatalogMark id={entry.id} />
              <span className="additional-name">{entry.name}</span>
              {connected && result?.loading ? <span className="additional-status">{text.reading}</span> : null}
              {connected && !result?.loading && result?.error ? <span className="additional-status">{text.attention}</span> : null}
              {connected ? (
                <UnlockControl connectionId={`external-${entry.id}`} name={entry.name} error={result?.error} onUnlocked={() => changed(entry.id)} />
              ) : null}
              {pendingRemoval ? (
                <button type="button" onClick={() => void finishRemoval(entry)}>
                  {messages().connections.finishRemoving}
                </button>
              ) : null}
              {connected && entry.state === "ready" && entry.source === "api" ? (
                <button type="button" aria-label={text.replaceKey(entry.name)} title={text.replaceKeyTitle} disabled={locked} onClick={() => setDialog(entry)}>
                  {text.replaceKeyTitle}
                </button>
              ) : null}
              <button
                type="button"
                className="additional-toggle"
                aria-pressed={connected}
                aria-label={connected ? messages().connections.disconnectNamed(entry.name) : messages().connections.connectNamed(entry.name)}
                {...(disconnecting === entry.id ? { title: text.disconnecting } : {})}
                disabled={locked}
                onClick={() => (connected ? void disconnect(entry) : setDialog(entry))}
              >
                {connected ? messages().connections.disconnect : messages().connections.connect}
              </button>
            </li>
          );
        })}
      </ul>
      {reorderable ? <Announcement text={reorder.announcement} /> : null}
      {lists.other.length > 0 ? (
        <details className="additional-other" open={search.trim() !== "" || undefined}>
          <summary>{text.other}</summary>
          <p>{text.otherIntro}</p>
          <ul>
            {lists.other.map((entry) => (
              <li key={entry.id}>
                <CatalogMark id={entry.id} />
                <span>{entry.name}</span>
                <span>{text.trackingUnavailable}</span>
                <button
                  type="button"
                  aria-label={text.openDashboard(entry.name)}
                  title={text.openDashboardTitle}
                  disabled={!bridge}
                  onClick={() => void openDashboard(entry)}
                >
                  ↗
                </button>
              </li>
            ))}
          </ul>
        </details>
      ) : null}
      {message ? <p role="alert">{message}</p> : null}
      {dialog ? (
        <AdditionalConnectDialog
          entry={dialog}
          settings={settings}
          updateSettings={updateSettings}
          close={() => setDialog(undefined)}
          changed={changed}
          validateSnapshot={validateSnapshot}
        />
      ) : null}
    </details>
  );
}

function AdditionalConnectDialog({
  entry,
  settings,
  updateSettings,
  close,
  changed,
  validateSnapshot,
}: {
  entry: CatalogEntry;
  settings: Settings;
  updateSettings: Update;
  close: () => void;
  changed: (id: string) => void;
  validateSnapshot: (snapshot: unknown, providerId: string) => void;
}) {
  const text = messages().connections.additional;
  const [label, setLabel] = useState(() => (settings.additionalConnections ?? []).find((c) => c.id === entry.id)?.label ?? entry.name);
  const [credential, setCredential] = useState("");
  const [scope, setScope] = useState("");
  const [agreed, setAgreed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const api = entry.source === "api";
  const access =
    entry.source === "local"
      ? text.localAccess
      : entry.source === "cli"
        ? text.cliAccess(entry.name)
        : text.apiAccess(requestHosts(entry).join(", "));
  const storage = entry.source === "local" ? text.localStorage : entry.source === "cli" ? text.cliStorage : text.apiStorage;
  const ready =
    !busy && agreed && (!api || credential.trim() !== "") && (!entry.credentialScope || scope.trim() !== "");

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    if (!ready || !hasConsent(settings)) return;
    const token = additionalToken(entry, credential, scope);
    setBusy(true);
    setMessage("");
    const recorded = connectionLabel(label, entry.name);
    try {
      await runConnectionChange(
        "connect_additional_provider",
        { providerId: entry.id, token },
        updateSettings,
        (s) => ({
          demo: false,
          additionalConnections: [
            ...(s.additionalConnections ?? []).filter((c) => c.id !== entry.id),
            { id: entry.id, label: recorded, consentVersion: 1, enabled: true },
          ],
        }),
        { label: recorded, validate: (snapshot) => validateSnapshot(snapshot, entry.id) },
      );
      changed(entry.id);
      close();
    } catch (failure) {
      const shown = failureText(failure) ?? text.failed;
      setMessage(translateNative(shown) ?? shown);
    } finally {
      setBusy(false);
    }
  };

  const secretInput = { autoComplete: "off", autoCapitalize: "off", spellCheck: false, required: true };
  return (
    <ModalDialog
      title={messages().connections.connectNamed(entry.name)}
      dismissible={!busy}
      onClose={() => {
        setCredential("");
        close();
      }}
    >
      <form onSubmit={submit} className="additional-connect">
        <p>{translateNative(entry.description)}</p>
        <p>{access}</p>
        <label>
          {text.label}
          <input maxLength={60} value={label} onChange={(e) => setLabel(e.target.value)} />
        </label>
        {api ? (
          <label>
            {translateNative(entry.credentialLabel)}
            <input type="password" maxLength={16_384} {...secretInput} value={credential} onChange={(e) => setCredential(e.target.value)} />
          </label>
        ) : null}
        {entry.credentialScope ? (
          <label>
            {translateNative(entry.credentialScope.label)}
            <input maxLength={128} {...secretInput} value={scope} onChange={(e) => setScope(e.target.value)} />
          </label>
        ) : null}
        <label className="checkbox">
          <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />
          {text.acknowledge}
        </label>
        <p>{storage}</p>
        <button type="submit" className="primary" disabled={!ready}>
          {busy ? text.checking : messages().connections.connectNamed(entry.name)}
        </button>
        {message ? <DialogAlert>{message}</DialogAlert> : null}
      </form>
    </ModalDialog>
  );
}
