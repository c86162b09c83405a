import { type RefObject, useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import type { CoreProviderId } from "../bridge/types";
import { findCatalogEntry } from "../catalog/catalog";
import { DialogAlert, ModalDialog } from "../components/ModalDialog";
import { messages, translateNative, translatePlatform } from "../i18n/language";
import { liveClaudeAllowed, type PendingCredentialWrite, type Settings } from "../settings/settings";
import { AdditionalPicker, type PickerResult } from "./AdditionalPicker";
import { discardPendingWrite, failureText, finishCredentialRemoval, runConnectionChange, type Update } from "./changes";
import { Announcement, ReorderHandle, UnlockControl, useReorder } from "./controls";
import type { PendingWrites } from "./pending";
import {
  activateProfilePatch,
  addProfilePatch,
  connectDefaultPatch,
  disconnectPatch,
  enableClaudeLivePatch,
  isToken,
  maxProfiles,
  type RowResult,
  rowStateText,
} from "./rules";

const names: Record<CoreProviderId, string> = { claude: "Claude", codex: "Codex", cursor: "Cursor" };

export interface ConnectionsPageProps {
  settings: Settings;
  latest: RefObject<Settings>;
  updateSettings: Update;
  bridge: boolean;
  discovery: { checking: boolean; failed: boolean; reason?: string };
  rowResult: (id: CoreProviderId) => RowResult | undefined;
  coreChanged: (id: CoreProviderId) => void;
  additionalResults: readonly PickerResult[];
  additionalChanged: (id: string) => void;
  validateSnapshot: (snapshot: unknown, providerId: string) => void;
  pending: PendingWrites;
}

export function ConnectionsPage(props: ConnectionsPageProps) {
  const { settings, updateSettings, bridge, discovery } = props;
  // Only a text the page knows is shown: one that names a folder that did not answer, say.
  const discoveryReason = discovery.failed && discovery.reason ? translatePlatform(discovery.reason) : undefined;
  const text = messages().connections;
  const [error, setError] = useState("");
  const [dialog, setDialog] = useState<CoreProviderId | "claude-live" | undefined>();
  // A failed discard puts the write back, which draws its group anew: its message lives here.
  const [discardErrors, setDiscardErrors] = useState<Record<string, string>>({});
  const settingsText = messages().panel.messages.settingsNotSaved;
  const reorder = useReorder("core", settings.providerOrder, (id) => names[id as CoreProviderId], (order) =>
    updateSettings({ providerOrder: order as CoreProviderId[] }),
  );

  const failureShown = (failure: unknown) => (failure === settingsText ? settingsText : text.core.removeTokenFailed);

  const disconnect = async (id: CoreProviderId) => {
    setError("");
    try {
      if (isToken(settings, id)) {
        await runConnectionChange("forget_account_token", { providerId: id as "codex" | "cursor" }, updateSettings, (s) =>
          disconnectPatch(s, id),
        );
      } else if (!updateSettings((s) => disconnectPatch(s, id))) {
        throw settingsText;
      }
      props.coreChanged(id);
    } catch (failure) {
      setError(failureShown(failure));
    }
  };

  const finishRemoval = async (id: CoreProviderId) => {
    setError("");
    try {
      await finishCredentialRemoval(id, false, updateSettings);
    } catch {
      setError(text.core.removeTokenFailed);
    }
  };

  return (
    <section className="quick-connections">
      {(settings.pendingCredentialWrites ?? []).map((write) => (
        <PendingGroup
          key={write.generation}
          write={write}
          error={discardErrors[write.generation] ?? ""}
          setError={(message) => setDiscardErrors(({ [write.generation]: _, ...rest }) => (message ? { ...rest, [write.generation]: message } : rest))}
          {...props}
        />
      ))}
      {discovery.checking ? <p className="quick-status">{messages().panel.checkingLocal}</p> : null}
      {discovery.failed ? <p className="quick-status">{messages().provider.discoveryFailed}</p> : null}
      {discoveryReason ? <p className="quick-status">{discoveryReason}</p> : null}
      <ul className="connection-rows" aria-label={text.core.rows}>
        {settings.providerOrder.map((id) => {
          const live = settings.liveProviders.includes(id);
          const token = isToken(settings, id);
          const result = props.rowResult(id);
          return (
            <li key={id} className="connection-row" {...reorder.rowProps(id)}>
              <ReorderHandle {...reorder.handleProps(id)} />
              <span className="connection-name">
                {names[id]}
                {id === "cursor" ? (
                  <span className="badge" title={messages().common.cursorUnofficial}>
                    {messages().common.unofficial}
                  </span>
                ) : null}
              </span>
              <span className="connection-state">{rowStateText(settings, id, result)}</span>
              {live ? (
                <button type="button" aria-label={text.disconnectNamed(names[id])} onClick={() => void disconnect(id)}>
                  {text.disconnect}
                </button>
              ) : (
                <button type="button" aria-label={text.connectNamed(names[id])} onClick={() => setDialog(id)}>
                  {text.connect}
                </button>
              )}
              {id === "claude" && bridge ? (
                liveClaudeAllowed(settings) ? (
                  <button
                    type="button"
                    onClick={() => {
                      if (updateSettings({ claudeLive: false })) props.coreChanged("claude");
                    }}
                  >
                    {text.claudeAccess.historyOnly}
                  </button>
                ) : (
                  <button type="button" onClick={() => setDialog("claude-live")}>
                    {text.claudeAccess.enable}
                  </button>
                )
              ) : null}
              {live && token ? (
                <>
                  <button type="button" aria-label={text.replaceTokenNamed(names[id])} onClick={() => setDialog(id)}>
                    {text.replaceToken}
                  </button>
                  <UnlockControl connectionId={id} name={names[id]} error={result?.error} onUnlocked={() => props.coreChanged(id)} />
                </>
              ) : null}
              {(settings.pendingCredentialRemovals ?? []).includes(id) && !(live && token) ? (
                <button type="button" onClick={() => void finishRemoval(id)}>
                  {text.finishRemoving}
                </button>
              ) : null}
            </li>
          );
        })}
      </ul>
      <Announcement text={reorder.announcement} />
      {error && !dialog ? <p role="alert">{error}</p> : null}
      <ProfilesSection {...props} />
      <AboutSection settings={settings} bridge={bridge} />
      <AdditionalPicker
        settings={settings}
        updateSettings={updateSettings}
        bridge={bridge}
        results={props.additionalResults}
        changed={props.additionalChanged}
        validateSnapshot={props.validateSnapshot}
      />
      {dialog === "claude-live" ? (
        <ModalDialog title={text.claudeAccess.enable} onClose={() => setDialog(undefined)}>
          <p>{text.claudeAccess.intro}</p>
          <p>{text.claudeAccess.note}</p>
          <div className="modal-actions">
            <button
              type="button"
              className="primary"
              onClick={() => {
                if (updateSettings(enableClaudeLivePatch)) {
                  props.coreChanged("claude");
                  setDialog(undefined);
                }
              }}
            >
              {text.claudeAccess.confirm}
            </button>
          </div>
        </ModalDialog>
      ) : dialog ? (
        <CoreConnectDialog id={dialog} close={() => setDialog(undefined)} {...props} />
      ) : null}
    </section>
  );
}

function PendingGroup({
  write,
  error,
  setError,
  pending,
  updateSettings,
}: { write: PendingCredentialWrite; error: string; setError: (message: string) => void } & ConnectionsPageProps) {
  const text = messages().connections;
  const id = write.id;
  const name = id.startsWith("external-")
    ? (findCatalogEntry(id.slice(9))?.name ?? id)
    : (names[id as CoreProviderId] ?? id);
  const failure = pending.failures[write.generation];
  return (
    <div className="pending-connection" role="group" aria-label={text.verifyingConnection(name)}>
      <p>{text.verifyingConnection(name)}</p>
      {failure ? <p role="alert">{translateNative(failure)}</p> : null}
      <button type="button" onClick={() => void pending.resume(write)}>
        {text.resumeConnection}
      </button>
      {failure ? (
        <button
          type="button"
          onClick={async () => {
            setError("");
            try {
              await discardPendingWrite(write, updateSettings);
            } catch {
              setError(text.core.removeTokenFailed);
            }
          }}
        >
          {text.disconnectNamed(name)}
        </button>
      ) : null}
      <UnlockControl connectionId={id} name={name} error={failure} onUnlocked={() => void pending.resume(write)} />
      {error ? <p role="alert">{error}</p> : null}
    </div>
  );
}

function CoreConnectDialog({
  id,
  close,
  settings,
  updateSettings,
  bridge,
  coreChanged,
}: { id: CoreProviderId; close: () => void } & ConnectionsPageProps) {
  const text = messages().connections;
  const common = messages().common;
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const [token, setToken] = useState("");
  const [accountId, setAccountId] = useState("");
  const tokenMode = isToken(settings, id);
  const live = settings.liveProviders.includes(id);
  const settingsText = messages().panel.messages.settingsNotSaved;

  const connectDefault = async () => {
    setMessage("");
    setBusy(true);
    try {
      if (!bridge) {
        if (!updateSettings({ demo: true })) throw settingsText;
      } else if (tokenMode) {
        if (live) {
          let found: unknown;
          try {
            found = await invokeCommand("discover_local_providers", { providerIds: [id] });
          } catch (rejection) {
            // One that names the folder that did not answer is said; any other fails as before.
            const named = typeof rejection === "string" ? translatePlatform(rejection) : undefined;
            if (named === undefined) throw rejection;
            setMessage(named);
            return;
          }
          if (!Array.isArray(found) || !found.includes(id)) {
            setMessage(text.core.noLocalProfile);
            return;
          }
        }
        await runConnectionChange("forget_account_token", { providerId: id as "codex" | "cursor" }, updateSettings, (s) =>
          connectDefaultPatch(s, id),
        );
      } else if (!updateSettings((s) => connectDefaultPatch(s, id))) {
        throw settingsText;
      }
      coreChanged(id);
      close();
    } catch (failure) {
      setMessage(failure === settingsText ? settingsText : text.core.removeTokenFailed);
    } finally {
      setBusy(false);
    }
  };

  const connectToken = async (event: React.FormEvent) => {
    event.preventDefault();
    if (busy || token.trim() === "") return;
    const typed = token;
    setMessage("");
    setBusy(true);
    try {
      await runConnectionChange(
        "connect_account_token",
        { providerId: id, token: typed, accountId: accountId.trim() || null },
        updateSettings,
        () => ({}),
      );
      coreChanged(id);
      close();
    } catch (failure) {
      setMessage(translateNative(failureText(failure) ?? text.token.failed) ?? text.token.failed);
    } finally {
      setBusy(false);
    }
  };

  const notice =
    !bridge
      ? text.core.previewNote
      : id === "claude"
        ? liveClaudeAllowed(settings)
          ? common.claudeLive
          : `${common.claudeLocal} ${text.core.connectDetail.claude}`
        : text.core.connectDetail[id];

  return (
    <ModalDialog title={bridge ? text.connectNamed(names[id]) : text.core.previewTitle} dismissible={!busy} onClose={close}>
      <p>{text.core.connectIntro[id]}</p>
      <p className="notice">
        {notice}
        {id === "cursor" && bridge ? ` ${common.unofficial}: ${common.cursorUnofficial}` : null}
      </p>
      <div className="modal-actions">
        <button type="button" className="primary" disabled={busy} onClick={() => void connectDefault()}>
          {!bridge ? text.exploreSample : live && tokenMode ? text.switchToProfile : text.useLocalProfile}
        </button>
      </div>
      {bridge && id !== "claude" ? (
        <details className="token-form" open={live && tokenMode}>
          <summary>{text.core.advancedToken}</summary>
          <form onSubmit={connectToken}>
            <p>{text.token.intro(names[id])}</p>
            <label>
              {text.token.accessToken}
              <input
                type="password"
                required
                maxLength={16_384}
                autoComplete="off"
                autoCapitalize="off"
                spellCheck={false}
                value={token}
                onChange={(event) => setToken(event.target.value)}
              />
            </label>
            {id === "codex" ? (
              <label>
                {text.token.accountId}
                <input
                  maxLength={256}
                  placeholder={text.token.accountIdPlaceholder}
                  value={accountId}
                  onChange={(event) => setAccountId(event.target.value)}
                />
              </label>
            ) : null}
            <p>
              {id === "codex" ? text.token.codexNote : text.token.cursorNote} {text.token.unsupported}
            </p>
            <p>{text.token.storage}</p>
            <button type="submit" disabled={busy || token.trim() === ""}>
              {busy ? text.token.checking : text.token.submit}
            </button>
          </form>
        </details>
      ) : null}
      {message ? <DialogAlert>{message}</DialogAlert> : null}
    </ModalDialog>
  );
}

function ProfilesSection({ settings, updateSettings, bridge, coreChanged }: ConnectionsPageProps) {
  const text = messages().connections.profiles;
  const [provider, setProvider] = useState<CoreProviderId>("codex");
  const [label, setLabel] = useState("");
  const [directory, setDirectory] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const settingsText = messages().panel.messages.settingsNotSaved;
  const shown = (failure: unknown) =>
    typeof failure === "string" ? (translateNative(failure) ?? failure) : text.failed;

  const add = async (event: React.FormEvent) => {
    event.preventDefault();
    setMessage("");
    if (!bridge) {
      setMessage(text.previewRefused);
      return;
    }
    if (settings.profiles.length >= maxProfiles || label.trim() === "") return;
    setBusy(true);
    try {
      const canonical = await invokeCommand("validate_profile", { providerId: provider, directory });
      const profile = { key: crypto.randomUUID(), providerId: provider, label: label.trim(), directory: canonical, paused: false };
      if (!updateSettings((current) => addProfilePatch(current, profile))) throw settingsText;
      setLabel("");
      setDirectory("");
      coreChanged(provider);
    } catch (failure) {
      setMessage(shown(failure));
    } finally {
      setBusy(false);
    }
  };

  const activate = async (key: string, id: CoreProviderId, stored: string) => {
    setMessage("");
    try {
      await invokeCommand("validate_profile", { providerId: id, directory: stored });
      if (isToken(settings, id)) {
        await runConnectionChange("forget_account_token", { providerId: id as "codex" | "cursor" }, updateSettings, (s) =>
          activateProfilePatch(s, key, true),
        );
      } else if (!updateSettings((s) => activateProfilePatch(s, key, false))) {
        throw settingsText;
      }
      coreChanged(id);
    } catch (failure) {
      setMessage(shown(failure));
    }
  };

  return (
    <details className="connection-profiles">
      <summary>
        {text.heading}
        {settings.profiles.length > 0 ? ` · ${text.added(settings.profiles.length)}` : null}
      </summary>
      <p>{text.intro}</p>
      <p>{text.folders}</p>
      <ul>
        {settings.profiles.map((profile) => {
          const token = isToken(settings, profile.providerId);
          return (
            <li key={profile.key}>
              <span>
                {text.row(profile.label, names[profile.providerId])}
                {token ? text.pausedForToken : profile.paused ? text.paused : ""}
              </span>
              {token || profile.paused ? (
                <button type="button" onClick={() => void activate(profile.key, profile.providerId, profile.directory)}>
                  {token ? messages().connections.switchToProfile : text.activate}
                </button>
              ) : null}
              <button
                type="button"
                aria-label={text.removeNamed(profile.label)}
                onClick={() => {
                  if (updateSettings((s) => ({ profiles: s.profiles.filter((p) => p.key !== profile.key) }))) coreChanged(profile.providerId);
                }}
              >
                {text.remove}
              </button>
            </li>
          );
        })}
      </ul>
      <form onSubmit={add}>
        <label>
          {text.provider}
          <select value={provider} onChange={(event) => setProvider(event.target.value as CoreProviderId)}>
            {(["codex", "claude", "cursor"] as const).map((id) => (
              <option key={id} value={id}>
                {names[id]}
              </option>
            ))}
          </select>
        </label>
        <label>
          {text.label}
          <input required maxLength={60} placeholder={text.labelPlaceholder} value={label} onChange={(e) => setLabel(e.target.value)} />
        </label>
        <label>
          {text.directory}
          <input
            required
            maxLength={1024}
            placeholder={text.directoryPlaceholder}
            autoComplete="off"
            spellCheck={false}
            value={directory}
            onChange={(e) => setDirectory(e.target.value)}
          />
        </label>
        <button type="submit" disabled={busy || settings.profiles.length >= maxProfiles || label.trim() === ""}>
          {busy ? text.checking : text.add}
        </button>
      </form>
      {message ? <p role="alert">{message}</p> : null}
    </details>
  );
}

function AboutSection({ settings, bridge }: { settings: Settings; bridge: boolean }) {
  const text = messages().connections.core;
  const live = liveClaudeAllowed(settings);
  return (
    <details className="connection-about">
      <summary>{text.about}</summary>
      <p>{bridge ? text.aboutBody : text.aboutPreview}</p>
      <dl>
        <dt>Claude</dt>
        <dd>{live ? text.descriptions.claudeLive : text.descriptions.claude}</dd>
        <dt>Codex</dt>
        <dd>{text.descriptions.codex}</dd>
        <dt>Cursor</dt>
        <dd>
          {text.descriptions.cursor}
          <br />
          {messages().common.cursorUnofficial}
        </dd>
      </dl>
      <p>{settings.demo ? text.demoNote : `${text.signInsNote} ${live ? text.claudeLiveNote : text.claudeLocalNote}`}</p>
      <p>{messages().common.notAffiliated}</p>
    </details>
  );
}
