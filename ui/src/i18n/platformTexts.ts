// Texts of the core that name the desktop's own facilities (the keyring and so on). The core
// and the page share one table of them with their translations: the core sends the English
// text, and every language's native map translates that exact text.
import table from "../../../src/support/platform_texts.json";

type Translations = Readonly<Record<string, string>> & { readonly en: string };

const entries: readonly Translations[] = Object.values(table);

// English text -> its translation in `language`: the part of a language's native map that the
// table supplies. English needs none.
export function platformNative(language: string): Record<string, string> {
  const native: Record<string, string> = {};
  if (language === "en") return native;
  for (const entry of entries) {
    const translation = entry[language];
    if (translation !== undefined) native[entry.en] = translation;
  }
  return native;
}
