import { useCallback, useEffect, useRef, useState } from "react";
import { invokeCommand } from "../bridge/bridge";
import { messages, translateNative } from "../i18n/language";

// A desktop switch shows only what the shell confirmed: unknown until it answers.
export interface SwitchTexts {
  readFailed: string;
  changeFailed: string;
  // The status after a change the shell confirmed (empty for none).
  changed: (requested: boolean, answer: boolean) => string;
  // A failed first read keeps the last state instead of forgetting it.
  keepOnReadFailure: boolean;
}

export interface DesktopSwitch {
  state: boolean | undefined;
  busy: boolean;
  status: string;
  check: () => void;
  toggle: () => void;
}

export function useDesktopSwitch(
  bridge: boolean,
  read: () => Promise<boolean>,
  write: (value: boolean) => Promise<boolean>,
  texts: SwitchTexts,
): DesktopSwitch {
  const [state, setState] = useState<boolean | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState("");
  const alive = useRef(true);
  const latestTexts = useRef(texts);
  latestTexts.current = texts;
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);

  const check = useCallback(() => {
    if (!bridge) return;
    setBusy(true);
    setStatus("");
    read()
      .then((answer) => alive.current && setState(answer === true))
      .catch(() => {
        if (!alive.current) return;
        if (!latestTexts.current.keepOnReadFailure) setState(undefined);
        setStatus(latestTexts.current.readFailed);
      })
      .finally(() => alive.current && setBusy(false));
  }, [bridge, read]);

  useEffect(check, [check]);

  const toggle = () => {
    if (!bridge || busy || state === undefined) return;
    const requested = !state;
    setBusy(true);
    setStatus("");
    write(requested)
      .then((answer) => {
        if (!alive.current) return;
        setState(answer === true);
        setStatus(texts.changed(requested, answer === true));
      })
      .catch(async (rejection: unknown) => {
        let again: boolean | undefined;
        try {
          again = (await read()) === true;
        } catch {
          again = undefined;
        }
        if (!alive.current) return;
        setState(again);
        // The shell's own reason when it gave one (why it refused), else the general text.
        setStatus(typeof rejection === "string" && rejection !== "" ? (translateNative(rejection) ?? rejection) : texts.changeFailed);
      })
      .finally(() => alive.current && setBusy(false));
  };

  return { state, busy, status, check, toggle };
}

export const readStartup = () => invokeCommand("startup_enabled");
export const writeStartup = (enabled: boolean) => invokeCommand("set_startup_enabled", { enabled });
export const readPinned = () => invokeCommand("panel_pinned");
export const writePinned = (pinned: boolean) => invokeCommand("set_panel_pinned", { pinned });

// ---- the panel shortcut ---------------------------------------------------------

export interface ShortcutState {
  active: string | null;
  // What the desktop binds for the active shortcut (PanelShortcutDesktop.key).
  desktopKey: string | null;
  // Why no shortcut can be set on this desktop, known before one is tried; null when none.
  refusal: string | null;
  // The active shortcut waits for the desktop to answer and is not bound yet.
  waiting: boolean;
  busy: boolean;
  error: string;
  apply: (shortcut: string | null) => void;
  // Asks again what the desktop binds: the user may have chosen keys in its settings since.
  checkDesktop: () => void;
}

// A key combination as the page shows it: the desktop's compact form, "Ctrl+Shift+M", with the
// picker's names of the modifiers ("Ctrl+Shift", "Strg+Umschalt").
export function keyCombination(modifiers: string, letter: string): string {
  return `${modifiers}+${letter}`;
}

// The shortcut text of keys as the desktop names them ("Ctrl+Alt+H" is
// "CommandOrControl+Alt+H"); null for keys the picker cannot choose.
export function desktopKeyShortcut(key: string | null): string | null {
  const parts = /^Ctrl\+(Shift|Alt)\+([A-Z])$/.exec(key ?? "");
  return parts ? `CommandOrControl+${parts[1]}+${parts[2]}` : null;
}

// Typed text for the shortcut letter: upper case, A to Z only, one letter.
export function shortcutLetter(typed: string): string {
  return typed.toUpperCase().replace(/[^A-Z]/g, "").slice(-1);
}

// The panel shortcut, held by the panel for its whole run. The shell forgets it at
// every launch, so the saved one is registered once at start; each change is
// registered first and then saved as the shell answered it (no key when none is
// active). Failures show the shell's own text.
export function usePanelShortcut(
  bridge: boolean,
  saved: string | undefined,
  save: (shortcut: string | undefined) => boolean,
): ShortcutState {
  const [active, setActive] = useState<string | null>(null);
  const [desktopKey, setDesktopKey] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [busy, setBusy] = useState(bridge && saved !== undefined);
  const [error, setError] = useState("");
  const atStart = useRef({ bridge, saved });
  // The active shortcut as last answered: what the desktop says of another is dropped.
  const activeNow = useRef<string | null>(null);

  // A failed read keeps what was read last.
  const checkDesktop = useCallback(() => {
    if (!bridge) return;
    const askedFor = activeNow.current;
    invokeCommand("panel_shortcut_desktop")
      .then((answer) => {
        if (activeNow.current !== askedFor) return;
        setDesktopKey(typeof answer?.key === "string" ? answer.key : null);
        setRefusal(typeof answer?.refusal === "string" && answer.refusal !== "" ? answer.refusal : null);
        setWaiting(answer?.waiting === true);
      })
      .catch(() => undefined);
  }, [bridge]);

  // `restore`: the start registers the saved shortcut; the shell then never opens the
  // desktop's key settings, which only the user's own choice may do.
  const register = useCallback(async (shortcut: string | null, restore = false): Promise<string | null | undefined> => {
    setBusy(true);
    setError("");
    try {
      const answer = await invokeCommand("set_panel_shortcut", restore ? { shortcut, restore } : { shortcut });
      const now = typeof answer === "string" ? answer : null;
      if (now !== activeNow.current) {
        setDesktopKey(null);
        setWaiting(false);
      }
      activeNow.current = now;
      setActive(now);
      checkDesktop();
      return now;
    } catch (rejection) {
      setError(typeof rejection === "string" ? rejection : messages().settings.shortcut.failed);
      return undefined;
    } finally {
      setBusy(false);
    }
  }, [checkDesktop]);

  useEffect(() => {
    const { bridge: withBridge, saved: shortcut } = atStart.current;
    if (withBridge && shortcut !== undefined) void register(shortcut, true);
  }, [register]);

  // Registers and saves what the shell answered.
  const keep = useCallback(
    (shortcut: string | null, restore = false) => {
      void register(shortcut, restore).then((answer) => {
        if (answer === undefined) return;
        if (!save(answer ?? undefined)) setError(messages().settings.shortcut.notSaved);
      });
    },
    [register, save],
  );

  const apply = (shortcut: string | null) => {
    if (!bridge) return;
    keep(shortcut);
  };

  // Keys the user chose in the desktop's own settings, where the picker can name them, become
  // the shortcut: the picker shows them, they are saved for the next start, and choosing the
  // earlier keys again is a change. Registered as a restore, so nothing is opened; tried once
  // for each keys the desktop names until they are the shortcut.
  const adopted = useRef<string | null>(null);
  const desktopShortcut = desktopKeyShortcut(desktopKey);
  useEffect(() => {
    if (!bridge || busy || active === null || desktopShortcut === null) return;
    if (desktopShortcut === active) adopted.current = null;
    if (desktopShortcut === active || desktopShortcut === adopted.current) return;
    adopted.current = desktopShortcut;
    keep(desktopShortcut, true);
  }, [bridge, busy, active, desktopShortcut, keep]);

  return { active, desktopKey, refusal, waiting, busy, error, apply, checkDesktop };
}
