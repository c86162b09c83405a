import { en, type Messages } from "./en";
import { setCurrentLocale } from "./locale";
import { platformNative, platformTranslation } from "./platformTexts";

export const languages = [
  { id: "en", name: "English", base: "en-US", rtl: false },
  { id: "fr", name: "Français", base: "fr-FR", rtl: false },
  { id: "ar", name: "العربية", base: "ar", rtl: true },
  { id: "es", name: "Español", base: "es-ES", rtl: false },
  { id: "ja", name: "日本語", base: "ja-JP", rtl: false },
  { id: "pt-BR", name: "Português (Brasil)", base: "pt-BR", rtl: false },
  { id: "de", name: "Deutsch", base: "de-DE", rtl: false },
] as const;

export type LanguageId = (typeof languages)[number]["id"];
export type LanguageSetting = "system" | LanguageId;

export interface LanguageBundle {
  messages: Messages;
  // English text of the core or the catalog -> its translation.
  native: Record<string, string>;
}

export interface ResolvedLanguage {
  id: LanguageId;
  locale: string;
  rtl: boolean;
}

// The name a bundle module exports its message tree under: its id without the hyphen.
export const bundleExportName = (id: LanguageId) => id.replace("-", "");

// Each language other than English is a module of bundles/ named after its export
// (bundles/fr.ts exports `fr` and `native`); each is its own chunk, loaded only when its
// language is chosen.
const bundleModules = import.meta.glob<Record<string, unknown>>("./bundles/*.ts");

function bundleLoader(id: LanguageId): (() => Promise<LanguageBundle>) | undefined {
  const load = bundleModules[`./bundles/${bundleExportName(id)}.ts`];
  if (!load) return undefined;
  return async () => {
    const module = await load();
    return { messages: module[bundleExportName(id)] as Messages, native: module.native as Record<string, string> };
  };
}

const loaded = new Map<LanguageId, LanguageBundle>([["en", { messages: en, native: {} }]]);
let current: { id: LanguageId; bundle: LanguageBundle } = { id: "en", bundle: loaded.get("en")! };

export function isLanguageId(value: unknown): value is LanguageId {
  return languages.some((language) => language.id === value);
}

const primarySubtag = (tag: string) => tag.toLowerCase().split(/[-_]/)[0];

export function preferredLanguages(): string[] {
  if (typeof navigator === "undefined") return [];
  if (navigator.languages && navigator.languages.length > 0) return [...navigator.languages];
  return navigator.language ? [navigator.language] : [];
}

function resolveId(setting: string, preferred: readonly string[]): LanguageId {
  if (setting !== "system" && isLanguageId(setting)) return setting;
  for (const tag of preferred) {
    const primary = primarySubtag(tag);
    if (primary === "pt") return "pt-BR";
    const match = languages.find((language) => primarySubtag(language.id) === primary);
    if (match) return match.id;
  }
  return "en";
}

function regionOf(tag: string): string | undefined {
  const locale = new Intl.Locale(tag);
  return locale.region ?? locale.maximize().region;
}

function formattingLocale(id: LanguageId, preferred: readonly string[]): string {
  const language = languages.find((entry) => entry.id === id)!;
  if (id === "pt-BR") return "pt-BR";
  const primary = primarySubtag(id);
  const same = preferred.find((tag) => primarySubtag(tag) === primary);
  let locale: string;
  try {
    if (same) locale = same;
    else if (preferred.length > 0 && regionOf(preferred[0])) locale = `${primary}-${regionOf(preferred[0])}`;
    else locale = language.base;
    // Western digits in Arabic text.
    if (id === "ar") locale = new Intl.Locale(locale, { numberingSystem: "latn" }).toString();
    new Intl.NumberFormat(locale);
    return new Intl.Locale(locale).toString();
  } catch {
    return language.base;
  }
}

export function resolveLanguage(setting = "system", preferred: readonly string[] = preferredLanguages()): ResolvedLanguage {
  const id = resolveId(setting, preferred);
  return { id, locale: formattingLocale(id, preferred), rtl: id === "ar" };
}

export function applyLanguage(setting: string, preferred: readonly string[] = preferredLanguages()): boolean {
  const resolved = resolveLanguage(setting, preferred);
  const bundle = loaded.get(resolved.id);
  if (!bundle) return false;
  current = { id: resolved.id, bundle };
  setCurrentLocale(resolved.locale);
  if (typeof document !== "undefined") {
    document.documentElement.lang = resolved.id;
    document.documentElement.dir = resolved.rtl ? "rtl" : "ltr";
  }
  return true;
}

// The texts of the shared table of platform texts join every bundle's native map, so that the
// table stays their one source.
export async function loadLanguage(id: LanguageId, loader = bundleLoader(id)): Promise<void> {
  if (loaded.has(id)) return;
  if (!loader) throw new Error(`The ${id} language bundle is not available.`);
  const bundle = await loader();
  loaded.set(id, { messages: bundle.messages, native: { ...bundle.native, ...platformNative(id) } });
}

export function currentLanguage(): LanguageId {
  return current.id;
}

export function messages(): Messages {
  return current.bundle.messages;
}

// The page's own error texts, English text -> leaf: a read keeps the English text as its error, as
// it keeps the core's, and both are shown in the page's language.
const pageErrors = new Map(Object.entries(en.common.errors).map(([key, text]) => [text, key as keyof Messages["common"]["errors"]]));

export function translateNative(text: string | null | undefined): string | undefined {
  if (text === null || text === undefined) return undefined;
  const native = current.bundle.native[text];
  if (native !== undefined) return native;
  const platform = translatePlatform(text);
  if (platform !== undefined) return platform;
  const pageError = pageErrors.get(text);
  return pageError ? current.bundle.messages.common.errors[pageError] : text;
}

// A text of the shared table of platform texts, those with values put in too, in the page's
// language; undefined for any other text.
export function translatePlatform(text: string): string | undefined {
  const rtl = languages.find((language) => language.id === current.id)?.rtl ?? false;
  return platformTranslation(current.id, text, rtl);
}
