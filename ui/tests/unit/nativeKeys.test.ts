import { readFileSync } from "node:fs";
import { describe, expect, test } from "vitest";
import committed from "../../src/i18n/nativeKeys.json";
import { platformNative } from "../../src/i18n/platformTexts";
// @ts-expect-error plain ES module without type declarations
import { catalogTexts, collectNativeKeys, formatNativeKeys, markedTexts, nativeKeysFile } from "../../scripts/nativeKeys.mjs";

describe("native keys", () => {
  test("the committed list is what the core and the catalog send today (node scripts/nativeKeys.mjs --write)", () => {
    expect(readFileSync(nativeKeysFile, "utf8")).toBe(formatNativeKeys(collectNativeKeys()));
  });

  test("holds texts of each kind and none of the shared platform table", () => {
    const keys = new Set<string>(committed);
    const catalog = catalogTexts();
    for (const text of [
      "Your Claude Code sign-in has expired.",
      "Invalid panel resize request",
      "Unknown model",
      "Max 5x",
      "Pro trial",
      "5-hour rolling",
      "Credits remaining",
      "Rated cost \u00b7 30 UTC days",
      "API key",
      "Cloud project ID",
      catalog.descriptions[0],
    ]) {
      expect(keys.has(text), text).toBe(true);
    }
    for (const text of Object.keys(platformNative("fr"))) expect(keys.has(text), text).toBe(false);
    expect(committed).toEqual([...committed].sort());
  });

  test.each([
    ["one literal", 'x = page_text("Session");', ["Session"]],
    ["split by the formatter", 'x = page_text(\n    "First part, "\n    "second part.");', ["First part, second part."]],
    ["escapes as UTF-8", 'page_text("Rated cost \\xC2\\xB7 30 days \\"quoted\\" \\u26A0")', ['Rated cost \u00b7 30 days "quoted" \u26A0']],
    ["several on a line", '{page_text("Pro"), page_text("Max 5x")}', ["Pro", "Max 5x"]],
    ["a mention in a comment", '// written as page_text("...") where it is defined', []],
    ["the declaration", "template <std::size_t N> consteval const char (&page_text(const char (&text)[N]))[N] {", []],
  ])("finds marked texts: %s", (_name, source, texts) => {
    expect(markedTexts(source)).toEqual(texts);
  });

  test("a mark around anything but string literals is refused, so no text escapes the list", () => {
    expect(() => markedTexts('a;\nx = page_text(kSomeText);', "x.cpp")).toThrow("x.cpp:2");
    expect(() => markedTexts('page_text("a" + b)')).toThrow();
  });
});
