import { afterEach, describe, expect, test } from "vitest";
import { resetDuration } from "../../src/i18n/durations";
import { formatPercent, joinWords } from "../../src/i18n/format";
import { bridgeUnavailableText, lookupTimeoutText, malformedReplyText, unreadableUsageText } from "../../src/bridge/bridge";
import { applyLanguage, loadLanguage, resolveLanguage, translateNative } from "../../src/i18n/language";
import { setCurrentLocale } from "../../src/i18n/locale";
import { unsupportedSnapshotText } from "../../src/scheduler/additional";
import { historyReadFailedText } from "../../src/scheduler/core";
import { readFailedText } from "../../src/scheduler/engine";
import { hour, minute, T0 } from "./fixtures";

describe("resolveLanguage", () => {
  test.each([
    ["system", ["pt-PT", "en-US"], "pt-BR", "pt-BR"],
    ["system", ["de-AT"], "de", "de-AT"],
    ["system", ["zh-CN"], "en", "en-CN"],
    ["system", [], "en", "en-US"],
    ["system", ["en-GB"], "en", "en-GB"],
    ["fr", ["en-US"], "fr", "fr-US"],
    ["ar", ["ar-EG"], "ar", "ar-EG-u-nu-latn"],
    ["klingon", ["ja-JP"], "ja", "ja-JP"],
  ])("%s with %j resolves to %s formatted as %s", (setting, preferred, id, locale) => {
    const resolved = resolveLanguage(setting, preferred);
    expect(resolved.id).toBe(id);
    expect(resolved.locale).toBe(locale);
    expect(resolved.rtl).toBe(id === "ar");
  });
});

describe("formatting", () => {
  afterEach(() => setCurrentLocale("en-US"));

  test.each([
    [90 * minute, "1h 30m"],
    [36 * hour, "1d 12h"],
    [30_000, "1m"],
    [0, "Reset due"],
    [-minute, "Reset due"],
  ])("a reset %d ms ahead reads %s", (ahead, text) => {
    expect(resetDuration(T0 + ahead, T0)).toBe(text);
  });

  test.each([
    [0.05, "<0.1"],
    [99.95, ">99.9"],
    [100, "100"],
    [0, "0"],
    [25.46, "25.5"],
  ])("percent %d shows as %s", (p, text) => {
    expect(formatPercent(p)).toBe(text);
  });

  test("Japanese joins words without blanks", () => {
    expect(joinWords("a", "", undefined, "b")).toBe("a b");
    setCurrentLocale("ja-JP");
    expect(joinWords("a", "b")).toBe("ab");
  });
});

test("a language whose bundle is not loaded is not applied, and native texts stay English", () => {
  expect(applyLanguage("de", ["de-DE"])).toBe(false);
  expect(applyLanguage("en", ["en-US"])).toBe(true);
  expect(translateNative("Your Claude Code sign-in has expired.")).toBe("Your Claude Code sign-in has expired.");
  expect(translateNative(undefined)).toBeUndefined();
});

describe("the page's own error texts", () => {
  afterEach(() => applyLanguage("en", ["en-US"]));

  test("a read's error the page wrote itself is shown in the page's language", async () => {
    await loadLanguage("ja");
    expect(applyLanguage("ja", ["ja-JP"])).toBe(true);
    const { ja } = await import("../../src/i18n/bundles/ja");
    for (const [text, shown] of [
      [readFailedText, ja.common.errors.readFailed],
      [unreadableUsageText, ja.common.errors.unreadableUsage],
      [historyReadFailedText, ja.common.errors.historyReadFailed],
      [unsupportedSnapshotText, ja.common.errors.unsupportedSnapshot],
      [malformedReplyText, ja.common.errors.malformedReply],
      [bridgeUnavailableText, ja.common.errors.desktopUnavailable],
      [lookupTimeoutText, ja.common.errors.lookupTimeout],
    ])
      expect(translateNative(text)).toBe(shown);
    // A text that is neither the core's nor the page's own stays as it came.
    expect(translateNative("Quota exceeded for model x")).toBe("Quota exceeded for model x");
  });
});
