import { afterEach, describe, expect, test } from "vitest";
import table from "../../../src/support/platform_texts.json";
import { licenseText, privacyText } from "../../src/consent/documents";
import { en } from "../../src/i18n/en";
import { applyLanguage, languages, loadLanguage, translateNative } from "../../src/i18n/language";

// What a Linux user must not read: the names of another system's facilities.
const foreign = /macos|keychain|finder|system settings|login items|\bthis mac\b/i;

// Every text of a message tree; a leaf that is a function is read as its source, which holds
// its wording.
function texts(tree: unknown): string[] {
  if (typeof tree === "string") return [tree];
  if (typeof tree === "function") return [tree.toString()];
  if (tree && typeof tree === "object") return Object.values(tree).flatMap(texts);
  return [];
}

describe("texts that name the desktop's facilities", () => {
  test("no text of the page or of the shared table names another system's facility", () => {
    const all = [...texts(en), licenseText, privacyText, ...texts(table)];
    expect(all.length).toBeGreaterThan(300);
    expect(all.filter((text) => foreign.test(text))).toEqual([]);
  });

  test("the shared table has a translation in every language for each text, with the same places", () => {
    const places = (text: string) => [...text.matchAll(/\{([a-z]+)\}/g)].map((found) => found[1]).sort();
    for (const [name, entry] of Object.entries(table)) {
      expect(Object.keys(entry).sort(), name).toEqual(languages.map((language) => language.id).sort());
      for (const text of Object.values(entry)) {
        expect(text.trim(), name).not.toBe("");
        expect(places(text), `${name}: ${text}`).toEqual(places(entry.en));
      }
    }
  });

  describe("a text with values from the core", () => {
    afterEach(() => applyLanguage("en", ["en-US"]));

    // Exactly what the core sends for a folder, and for a program, on a drive that stopped
    // answering: the values are any text, signs of a pattern included.
    const folder = '/home/ana/.codex (old) [2]';
    const fromTheCore = `The folder "${folder}" did not answer in time. The drive or network share it is on may have stopped responding.`;
    const program = "/mnt/share/bin/qodercli";
    const started = `The program "${program}" has not started after 12.5 s. The drive or network share it is on may have stopped responding.`;

    test.each([
      ["fr", fromTheCore, `Le dossier « ${folder} » n’a pas répondu à temps. Le disque ou le partage réseau sur lequel il se trouve ne répond peut-être plus.`],
      ["de", started, `Das Programm „${program}“ ist nach 12.5 s nicht gestartet. Das Laufwerk oder die Netzwerkfreigabe, auf dem es liegt, reagiert möglicherweise nicht mehr.`],
      ["ja", started, `プログラム「${program}」が 12.5 秒たっても起動していません。このプログラムがあるドライブまたはネットワーク共有が応答しなくなっている可能性があります。`],
      // Read left to right inside right-to-left text.
      ["ar", fromTheCore, `لم يستجب المجلد «\u2066${folder}\u2069» في الوقت المحدد. ربما توقف القرص أو مشاركة الشبكة التي يوجد عليها عن الاستجابة.`],
      ["en", started, started],
    ] as const)("is shown in %s with its values", async (id, text, shown) => {
      await loadLanguage(id);
      expect(applyLanguage(id, [id])).toBe(true);
      expect(translateNative(text)).toBe(shown);
    });

    test("is not taken for another text that begins or ends the same", async () => {
      await loadLanguage("fr");
      expect(applyLanguage("fr", ["fr-FR"])).toBe(true);
      for (const text of [`${fromTheCore} Retry.`, `Note: ${started}`, 'The folder "" did not answer in time.']) {
        expect(translateNative(text)).toBe(text);
      }
    });
  });

  describe("a keyring text from the core", () => {
    afterEach(() => applyLanguage("en", ["en-US"]));

    // Exactly what the core sends when the keyring cannot be reached.
    const fromTheCore = "The keyring could not be accessed.";

    test("is shown in the language in force, whatever the language's own bundle holds", async () => {
      await loadLanguage("de", async () => ({ messages: en, native: { [fromTheCore]: "veraltet" } }));
      expect(applyLanguage("de", ["de-DE"])).toBe(true);
      expect(translateNative(fromTheCore)).toBe("Auf den Schlüsselbund konnte nicht zugegriffen werden.");
      expect(translateNative("Keyring access is unavailable. Restart Tessaline and try again.")).toBe(
        "Der Zugriff auf den Schlüsselbund ist nicht verfügbar. Starten Sie Tessaline neu und versuchen Sie es erneut.",
      );
    });

    test("stays as the core wrote it in English", () => {
      expect(applyLanguage("en", ["en-US"])).toBe(true);
      expect(translateNative(fromTheCore)).toBe(fromTheCore);
    });
  });
});
