// Texts of the core that name the desktop's own facilities (the keyring and so on) or a place of
// the machine that stopped answering (a folder, a program). The core and the page share one table
// of them with their translations: the core sends the English text, and every language's native
// map translates that exact text; a text with values is found by its pattern (below).
import table from "../../../src/support/platform_texts.json";
import { isolate } from "./format";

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

// Texts of the table with values put in, such as `The folder "{folder}" did not answer in time.`:
// the core fills the places of the English text, and the page knows the text by the English
// around them and puts the same values in the places of the translation.
const place = /\{([a-z]+)\}/g;

interface Pattern {
  match: RegExp;
  names: string[];
  entry: Translations;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

const patterns: readonly Pattern[] = entries
  .filter((entry) => entry.en.match(place) !== null)
  .map((entry) => {
    const names: string[] = [];
    const source = entry.en
      .split(place)
      .map((piece, at) => (at % 2 === 1 ? (names.push(piece), "(.+)") : escapeRegExp(piece)))
      .join("");
    return { match: new RegExp(`^${source}$`, "s"), names, entry };
  });

// The translation in `language` of a text of the table, with its values, or undefined when the
// text is none of the table's.
export function platformTranslation(language: string, text: string, rtl = false): string | undefined {
  for (const { match, names, entry } of patterns) {
    const found = match.exec(text);
    if (!found) continue;
    const values = new Map(names.map((name, at) => [name, found[at + 1]]));
    const template = entry[language] ?? entry.en;
    return template.replace(place, (_, name: string) => {
      const value = values.get(name) ?? "";
      return rtl ? isolate(value) : value;
    });
  }
  const exact = entries.find((entry) => entry.en === text);
  return exact ? (exact[language] ?? exact.en) : undefined;
}
