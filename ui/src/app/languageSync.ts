import { useEffect, useLayoutEffect, useReducer, useRef } from "react";
import { hasDesktopBridge, invokeCommand } from "../bridge/bridge";
import { applyLanguage, currentLanguage, type LanguageId, loadLanguage, resolveLanguage } from "../i18n/language";
import { setLanguageReady } from "../i18n/ready";

export const loadingLanguageClass = "loading-initial-language";

// Keeps the chosen language in force. Called on every draw of the panel, before
// anything reads a text: a loaded bundle applies at once; a missing one loads
// while the page keeps the language it has (so English never flashes first), and
// one that cannot load gives English. The core hears the language in force.
export function useLanguageSync(setting: string): void {
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  const failed = useRef<LanguageId | undefined>(undefined);
  const told = useRef<LanguageId | undefined>(undefined);

  const resolved = resolveLanguage(setting).id;
  if (failed.current !== undefined && failed.current !== resolved) failed.current = undefined;
  const inForce = failed.current === resolved ? applyLanguage("en") : applyLanguage(setting);
  const missing = inForce ? undefined : resolved;
  const applied = currentLanguage();

  useEffect(() => {
    window.addEventListener("languagechange", redraw);
    return () => window.removeEventListener("languagechange", redraw);
  }, []);

  useEffect(() => {
    if (missing === undefined) return;
    let wanted = true;
    loadLanguage(missing).then(
      () => wanted && redraw(),
      () => {
        if (!wanted) return;
        failed.current = missing;
        redraw();
      },
    );
    // A load that ends after the choice moved on changes nothing.
    return () => void (wanted = false);
  }, [missing]);

  useLayoutEffect(() => {
    setLanguageReady(inForce);
    if (inForce) document.documentElement.classList.remove(loadingLanguageClass);
  }, [inForce]);

  useEffect(() => {
    if (!inForce || told.current === applied) return;
    told.current = applied;
    if (hasDesktopBridge()) invokeCommand("set_language", { language: applied }).catch(() => undefined);
  }, [inForce, applied]);
}
