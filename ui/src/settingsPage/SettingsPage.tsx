import { ArrowDown, ArrowRight, ArrowUp } from "lucide-react";
import { type ReactNode, useEffect, useState } from "react";
import { AlertRulesSection } from "../alerts/AlertRulesSection";
import { type CoreProviderId } from "../bridge/types";
import { AppSelect } from "../components/AppSelect";
import { ExportSection } from "../exports/ExportSection";
import { languages, messages, resolveLanguage, translateNative } from "../i18n/language";
import type { NotificationsState } from "../notifications/useNotifications";
import { trayPinChoices } from "../readings/calculations";
import { type AdditionalResult, type CoreCard, coreProviderNames } from "../readings/types";
import type { Settings } from "../settings/settings";
import type { SettingsChange } from "../settings/useSettings";
import { BackupSection } from "./BackupSection";
import { Choices, Switch } from "./controls";
import {
  type DesktopSwitch,
  keyCombination,
  readPinned,
  readStartup,
  type ShortcutState,
  shortcutLetter,
  useDesktopSwitch,
  writePinned,
  writeStartup,
} from "./desktop";
import { layoutRestorable, pinOptions, restoredLayout } from "./layout";
import { NotificationsSection } from "./NotificationsSection";

type Update = (change: SettingsChange) => boolean;

function Section({ heading, className, children }: { heading: string; className?: string; children: ReactNode }) {
  return (
    <section className={`quick-settings-section${className ? ` ${className}` : ""}`}>
      <h2>{heading}</h2>
      {children}
    </section>
  );
}

function DesktopSwitchRows({ bridge, control, toggle, description, retry }: { bridge: boolean; control: DesktopSwitch; toggle: string; description: string; retry: string }) {
  return (
    <>
      <Switch text={toggle} checked={control.state === true} disabled={!bridge || control.busy || control.state === undefined} onChange={control.toggle} />
      <p className="quick-note">{description}</p>
      {bridge && control.state === undefined && !control.busy ? (
        <button type="button" className="text-button" onClick={control.check}>
          {retry}
        </button>
      ) : null}
      <p className="quick-section-status" role="status">
        {control.status}
      </p>
    </>
  );
}

// How often the settings ask again while the shortcut waits for the desktop.
const waitingRecheckMs = 5_000;

function ShortcutSection({ bridge, shortcut }: { bridge: boolean; shortcut: ShortcutState }) {
  const text = messages().settings.shortcut;
  const parts = shortcut.active?.split("+") ?? [];
  const [modifier, setModifier] = useState(parts[1] ?? "Shift");
  const [letter, setLetter] = useState(parts[2] ?? "M");
  const combination = `CommandOrControl+${modifier}+${letter}`;
  // The active combination in the picker's own key names ("Strg+Umschalt+M").
  const modifierText = (name: string | undefined) => (name === "Alt" ? text.alt : text.shift);
  // The desktop may bind other keys than those picked here (the user chose them in its own
  // settings), or wait for the user to choose them there.
  const { checkDesktop } = shortcut;
  useEffect(() => {
    checkDesktop();
    window.addEventListener("focus", checkDesktop);
    return () => window.removeEventListener("focus", checkDesktop);
  }, [checkDesktop]);
  // While the shortcut waits for the desktop, the shell binds it as soon as the desktop answers:
  // asked again now and then, the status follows without a click.
  const { waiting } = shortcut;
  useEffect(() => {
    if (!waiting) return;
    const timer = window.setInterval(checkDesktop, waitingRecheckMs);
    return () => window.clearInterval(timer);
  }, [waiting, checkDesktop]);
  const ownKeys = keyCombination(modifierText(parts[1]), parts[2] ?? "");
  // Where the desktop takes no shortcut at all, that is said at once, and no picker is offered.
  const refused = shortcut.refusal !== null && !shortcut.active;
  const status = shortcut.error
    ? (translateNative(shortcut.error) ?? shortcut.error)
    : refused
      ? (translateNative(shortcut.refusal ?? "") ?? shortcut.refusal)
      : !shortcut.active
        ? text.none
        : shortcut.waiting
          ? text.waitingForDesktop(ownKeys)
          : shortcut.desktopKey === ""
            ? text.chooseOnDesktop
            : text.active(shortcut.desktopKey ?? ownKeys);
  return (
    <>
      {/* Where no shortcut can be set, the section says only that: the description is of the picker. */}
      {refused ? null : <p className="quick-note">{text.description}</p>}
      {refused ? null : (
        <form
          className="quick-shortcut"
          onSubmit={(event) => {
            event.preventDefault();
            shortcut.apply(combination);
          }}
        >
          <label className="quick-field">
            <span>{text.modifiers}</span>
            <AppSelect
              label={text.modifiersLabel}
              value={modifier}
              options={[
                { value: "Shift", text: text.shift },
                { value: "Alt", text: text.alt },
              ]}
              onChange={setModifier}
            />
          </label>
          <label className="quick-field">
            <span>{text.letter}</span>
            <input
              aria-label={text.letterLabel}
              className="quick-letter"
              maxLength={1}
              value={letter}
              onChange={(event) => setLetter(shortcutLetter(event.target.value))}
            />
          </label>
          <button type="submit" disabled={!bridge || shortcut.busy || !/^[A-Z]$/.test(letter) || combination === shortcut.active}>
            {text.apply}
          </button>
          {shortcut.active ? (
            <button type="button" disabled={shortcut.busy} onClick={() => shortcut.apply(null)}>
              {text.remove}
            </button>
          ) : null}
        </form>
      )}
      <p className="quick-section-status" role="status">
        {status}
      </p>
    </>
  );
}

function PinSection({
  settings,
  cards,
  additional,
  now,
  updateSettings,
}: {
  settings: Settings;
  cards: readonly CoreCard[];
  additional: readonly AdditionalResult[];
  now: number;
  updateSettings: Update;
}) {
  const text = messages().settings.trayPin;
  const choices = trayPinChoices(settings);
  const pin = settings.trayPin;
  const { accounts, windows, value } = pinOptions(settings, choices, cards, additional, now);
  return (
    <>
      <label className="quick-field">
        <span>{text.account}</span>
        <AppSelect
          label={text.account}
          value={value}
          options={accounts}
          onChange={(chosen) => {
            const choice = choices.find((c) => JSON.stringify([c.provider, c.connection]) === chosen);
            updateSettings({ trayPin: choice ? { provider: choice.provider, connection: choice.connection } : undefined });
          }}
        />
      </label>
      {pin ? (
        <label className="quick-field">
          <span>{text.window}</span>
          <AppSelect
            label={text.window}
            value={pin.metric ?? ""}
            options={windows}
            onChange={(metric) =>
              updateSettings({ trayPin: metric ? { ...pin, metric } : { provider: pin.provider, connection: pin.connection } })
            }
          />
        </label>
      ) : null}
    </>
  );
}

function ProvidersSection({ settings, updateSettings, openConnections }: { settings: Settings; updateSettings: Update; openConnections: () => void }) {
  const text = messages().settings.providers;
  const order = settings.providerOrder;
  const swap = (index: number, other: number) => {
    const next = [...order];
    [next[index], next[other]] = [next[other], next[index]];
    updateSettings({ providerOrder: next });
  };
  const flip = (id: CoreProviderId) =>
    updateSettings((current) => ({
      enabled: current.enabled.includes(id) ? current.enabled.filter((e) => e !== id) : [...current.enabled, id],
    }));
  return (
    <>
      <p className="quick-note">{text.description}</p>
      <ul className="quick-provider-rows">
        {order.map((id, index) => (
          <li key={id}>
            <Switch text={coreProviderNames[id]} checked={settings.enabled.includes(id)} onChange={() => flip(id)} />
            <button type="button" className="icon-button" aria-label={text.up(coreProviderNames[id])} disabled={index === 0} onClick={() => swap(index, index - 1)}>
              <ArrowUp size={19} aria-hidden="true" />
            </button>
            <button
              type="button"
              className="icon-button"
              aria-label={text.down(coreProviderNames[id])}
              disabled={index === order.length - 1}
              onClick={() => swap(index, index + 1)}
            >
              <ArrowDown size={19} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
      <button type="button" className="text-button" onClick={openConnections}>
        {text.manage} <ArrowRight size={14} aria-hidden="true" className="icon-arrow" />
      </button>
      <p className="quick-note">{text.more}</p>
    </>
  );
}

function LayoutSection({ settings, latest, updateSettings }: { settings: Settings; latest: { current: Settings }; updateSettings: Update }) {
  const text = messages().settings.layout;
  const [undo, setUndo] = useState<Partial<Settings>>();
  const [status, setStatus] = useState("");
  const restore = () => {
    setStatus("");
    const { expandedCards, providerOrder, additionalProviderOrder, trayMetric } = latest.current;
    if (updateSettings(restoredLayout())) {
      setUndo({ expandedCards, providerOrder, additionalProviderOrder, trayMetric });
      setStatus(text.restored);
    }
  };
  return (
    <>
      <p className="quick-note">{text.description}</p>
      <button type="button" disabled={!layoutRestorable(settings)} onClick={restore}>
        {text.restore}
      </button>
      <p className="quick-note">{text.restoreNote}</p>
      {undo ? (
        <button
          type="button"
          className="text-button"
          onClick={() => {
            if (updateSettings(undo)) {
              setUndo(undefined);
              setStatus(text.undone);
            }
          }}
        >
          {text.undo}
        </button>
      ) : null}
      <p className="quick-section-status" role="status">
        {status}
      </p>
    </>
  );
}

// Every choice about the panel and its desktop side, one section each.
export function SettingsPage({
  settings,
  latest,
  updateSettings,
  cards,
  additional,
  now,
  bridge,
  shortcut,
  notifications,
  openConnections,
}: {
  settings: Settings;
  latest: { current: Settings };
  updateSettings: Update;
  cards: readonly CoreCard[];
  additional: readonly AdditionalResult[];
  now: number;
  bridge: boolean;
  shortcut: ShortcutState;
  notifications: NotificationsState;
  openConnections: () => void;
}) {
  const text = messages().settings;
  const common = messages().common;
  const startup = useDesktopSwitch(bridge, readStartup, writeStartup, {
    readFailed: text.startup.readFailed,
    changeFailed: text.startup.changeFailed,
    changed: (requested, answer) => (answer !== requested ? text.startup.notConfirmed : answer ? text.startup.on : text.startup.off),
    keepOnReadFailure: false,
  });
  const pinned = useDesktopSwitch(bridge, readPinned, writePinned, {
    readFailed: text.pinned.readFailed,
    changeFailed: text.pinned.changeFailed,
    changed: () => "",
    keepOnReadFailure: true,
  });
  const set = (change: Partial<Settings>) => updateSettings(change);

  return (
    <div className="quick-settings">
      <Section heading={common.language.heading} className="quick-language">
        <p className="quick-note">{common.language.description}</p>
        <AppSelect
          label={common.language.heading}
          value={settings.language ?? "system"}
          options={[
            { value: "system", text: common.language.systemWith(languages.find((language) => language.id === resolveLanguage("system").id)!.name) },
            ...languages.map((language) => ({ value: language.id, text: language.name, lang: language.id })),
          ]}
          onChange={(language) => set({ language: language as Settings["language"] })}
        />
      </Section>
      <Section heading={text.startup.heading}>
        <DesktopSwitchRows bridge={bridge} control={startup} toggle={text.startup.toggle} description={text.startup.description} retry={text.startup.retry} />
      </Section>
      <Section heading={text.shortcut.heading}>
        <ShortcutSection key={shortcut.active ?? ""} bridge={bridge} shortcut={shortcut} />
      </Section>
      <Section heading={text.pinned.heading}>
        <DesktopSwitchRows bridge={bridge} control={pinned} toggle={text.pinned.toggle} description={text.pinned.description} retry={text.pinned.retry} />
      </Section>
      <Section heading={text.refresh.heading}>
        <p className="quick-note">{text.refresh.description}</p>
        <Choices
          value={settings.refreshMinutes}
          options={[
            ...([5, 15, 30] as const).map((n) => ({ value: n, text: text.refresh.minutes(n) })),
            { value: 60 as const, text: text.refresh.hour },
          ]}
          onChoose={(refreshMinutes) => set({ refreshMinutes })}
        />
      </Section>
      <Section heading={text.usageMode.heading}>
        <p className="quick-note">{text.usageMode.description}</p>
        <Choices
          value={settings.remaining ? "left" : "used"}
          options={[
            { value: "left", text: text.usageMode.left },
            { value: "used", text: text.usageMode.used },
          ]}
          onChoose={(mode) => set({ remaining: mode === "left" })}
        />
      </Section>
      <Section heading={text.trayMetric.heading}>
        <p className="quick-note">{text.trayMetric.description}</p>
        <Choices
          value={settings.trayMetric ?? "session"}
          options={(["session", "weekly", "lowest"] as const).map((value) => ({ value, text: text.trayMetric[value] }))}
          onChoose={(trayMetric) => set({ trayMetric })}
        />
      </Section>
      <Section heading={text.trayProviders.heading} className="quick-menu-bar-providers">
        <p className="quick-note">{text.trayProviders.description}</p>
        <Choices
          value={settings.trayProviders ?? 1}
          options={[
            { value: 1 as const, text: text.trayProviders.one },
            ...([3, 5] as const).map((n) => ({ value: n, text: text.trayProviders.upTo(n) })),
          ]}
          onChoose={(trayProviders) => set({ trayProviders })}
        />
      </Section>
      <Section heading={text.trayPin.heading} className="quick-menu-bar-providers">
        <PinSection settings={settings} cards={cards} additional={additional} now={now} updateSettings={updateSettings} />
      </Section>
      <Section heading={text.pacing.heading}>
        <Switch text={text.pacing.toggle} checked={settings.pacing === true} onChange={() => set({ pacing: !settings.pacing })} />
        <p className="quick-note">{text.pacing.description}</p>
      </Section>
      <Section heading={text.spacing.heading}>
        <Switch text={text.spacing.toggle} checked={settings.compactOverview === true} onChange={() => set({ compactOverview: !settings.compactOverview })} />
        <p className="quick-note">{text.spacing.description}</p>
      </Section>
      <Section heading={text.resetStyle.heading}>
        <p className="quick-note">{text.resetStyle.description}</p>
        <Choices
          value={settings.resetStyle}
          options={(["relative", "absolute"] as const).map((value) => ({ value, text: text.resetStyle[value] }))}
          onChoose={(resetStyle) => set({ resetStyle })}
        />
      </Section>
      <Section heading={text.timeFormat.heading}>
        <Choices
          value={settings.timeFormat}
          options={[
            { value: "auto" as const, text: text.timeFormat.auto },
            ...(["12", "24"] as const).map((value) => ({ value, text: text.timeFormat.hours(Number(value)) })),
          ]}
          onChoose={(timeFormat) => set({ timeFormat })}
        />
      </Section>
      <Section heading={text.theme.heading}>
        <p className="quick-note">{text.theme.description}</p>
        <Choices
          value={settings.theme}
          options={(["system", "light", "dark"] as const).map((value) => ({ value, text: text.theme[value], label: text.theme[`${value}Label`] }))}
          onChoose={(theme) => set({ theme })}
        />
      </Section>
      <Section heading={text.providers.heading}>
        <ProvidersSection settings={settings} updateSettings={updateSettings} openConnections={openConnections} />
      </Section>
      <Section heading={text.layout.heading}>
        <LayoutSection settings={settings} latest={latest} updateSettings={updateSettings} />
      </Section>
      <Section heading={messages().provider.exports.heading}>
        <ExportSection settings={settings} cards={cards} updateSettings={updateSettings} />
      </Section>
      <Section heading={text.alerts.heading}>
        <AlertRulesSection settings={settings} updateSettings={updateSettings} />
      </Section>
      <Section heading={text.notifications.heading}>
        <NotificationsSection engine={notifications} />
      </Section>
      <Section heading={text.backup.heading}>
        <BackupSection settings={settings} latest={latest} updateSettings={updateSettings} />
      </Section>
    </div>
  );
}
