import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { formatCompact, formatNumber } from "../../src/i18n/format";
import { applyLanguage, type LanguageId, loadLanguage, messages } from "../../src/i18n/language";

// Counted texts read with the language's own plural forms: Arabic's six, French's
// "one" that takes zero too and its "many" for round millions, Japanese none at all.
const counts = [0, 1, 2, 3, 11, 100, 1_000_000];
const nb = "\u00a0";
const million = (digits: string) => `1${digits}000${digits}000`;

const cases: Array<{ id: LanguageId; preferred: string; days: string[]; tokens: string[] }> = [
  {
    id: "ar",
    preferred: "ar",
    days: ["0 يوم", "يوم واحد", "يومان", "3 أيام", "11 يومًا", "100 يوم", `${million(",")} يوم`],
    tokens: ["0 رمز", "رمز واحد", "رمزان", "3 رموز", "11 رمزًا", "100 رمز", `${million(",")} رمز`],
  },
  {
    id: "fr",
    preferred: "fr-FR",
    days: [`0${nb}jour`, `1${nb}jour`, `2${nb}jours`, `3${nb}jours`, `11${nb}jours`, `100${nb}jours`, `${million("\u202f")}${nb}de jours`],
    tokens: [`0${nb}jeton`, `1${nb}jeton`, `2${nb}jetons`, `3${nb}jetons`, `11${nb}jetons`, `100${nb}jetons`, `${million("\u202f")}${nb}de jetons`],
  },
  {
    id: "ja",
    preferred: "ja-JP",
    days: ["0日", "1日", "2日", "3日", "11日", "100日", `${million(",")}日`],
    tokens: ["0トークン", "1トークン", "2トークン", "3トークン", "11トークン", "100トークン", `${million(",")}トークン`],
  },
  {
    id: "en",
    preferred: "en-US",
    days: ["0 days", "1 day", "2 days", "3 days", "11 days", "100 days", `${million(",")} days`],
    tokens: ["0 tokens", "1 token", "2 tokens", "3 tokens", "11 tokens", "100 tokens", `${million(",")} tokens`],
  },
];

describe.each(cases)("counted texts in $id", ({ id, preferred, days, tokens }) => {
  beforeAll(async () => {
    await loadLanguage(id);
    expect(applyLanguage(id, [preferred])).toBe(true);
  });
  afterAll(() => applyLanguage("en", ["en-US"]));

  test.each(counts.map((count, i) => [count, days[i], tokens[i]] as const))("%d reads %s and %s", (count, day, token) => {
    expect(messages().common.units.days(count)).toBe(day);
    expect(messages().provider.history.tokens(count, formatNumber(count))).toBe(token);
  });
});

// The form follows the count even where the number is shown compact.
test.each([
  ["en", "1M tokens", "en-US"],
  ["fr", `1${nb}M${nb}de jetons`, "fr-FR"],
  ["ar", `1${nb}مليون رمز`, "ar"],
] as const)("a compact million in %s reads %s", async (id, text, preferred) => {
  await loadLanguage(id);
  applyLanguage(id, [preferred]);
  try {
    expect(messages().provider.history.tokens(1_000_000, formatCompact(1_000_000))).toBe(text);
  } finally {
    applyLanguage("en", ["en-US"]);
  }
});
