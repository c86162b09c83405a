import { afterEach, describe, expect, test } from "vitest";
import { placeholderCard } from "../../src/app/panel";
import { quotaFailure } from "../../src/cards/failure";
import { meterModel } from "../../src/cards/meter";
import { moveInOrder } from "../../src/catalog/catalog";
import { type SelectOption, typeAheadMatch } from "../../src/components/AppSelect";
import { en } from "../../src/i18n/en";
import { formatCurrency } from "../../src/i18n/format";
import { applyLanguage, loadLanguage } from "../../src/i18n/language";
import { setCurrentLocale } from "../../src/i18n/locale";
import { extraUsageVisible } from "../../src/readings/calculations";
import { metric, settingsWith, T0 } from "./fixtures";

afterEach(() => setCurrentLocale("en-US"));

describe("meter state", () => {
  const settings = { remaining: true, resetStyle: "relative", timeFormat: "auto", pacing: false } as const;
  test.each([
    [74.5, "25.5% left", undefined],
    [75, "25% left", "low"],
    [89.9, "10.1% left", "low"],
    [90, "10% left", "critical"],
    [120, "0% left", "critical"],
  ])("%s %% used reads %s, state %s", (used, text, state) => {
    const model = meterModel({ id: "codex", cached: false }, metric("Session", used, T0 + 60_000), settings, T0);
    expect(model.percentText).toBe(text);
    expect(model.state).toBe(state);
  });
});

// The meter's description is whole sentences in the language's own punctuation;
// the reset time and the pace join it only when known.
test.each([
  ["en", false, "en-US", /^60% left\. Resets in 3h 0m\. [^.]+$/],
  ["en", true, "en-US", /^60% left\. Resets in 3h 0m\. [^.]+\. At current pace: 100% used by reset$/],
  ["ja", true, "ja-JP", /^残り60%。3時間0分後にリセット。[^。]+。現在のペース：リセットまでに100%使用$/],
] as const)("the meter description in %s, pace %s", async (id, pacing, preferred, expected) => {
  await loadLanguage(id);
  applyLanguage(id, [preferred]);
  try {
    const settings = { remaining: true, resetStyle: "relative", timeFormat: "auto", pacing } as const;
    const model = meterModel({ id: "codex", cached: false }, metric("Session", 40, T0 + 3 * 3_600_000, 300), settings, T0);
    expect(model.description).toMatch(expected);
  } finally {
    applyLanguage("en", ["en-US"]);
  }
});

test.each([
  [false, undefined, "Cached quotas from 9:41 AM. Refresh unavailable."],
  [true, undefined, "Usage checks are rate limited. Cached quotas from 9:41 AM. Retrying automatically."],
  [true, "2m", "Usage checks are rate limited. Cached quotas from 9:41 AM. Retrying automatically in 2m."],
  [false, "2m", "Cached quotas from 9:41 AM. Retrying automatically in 2m."],
])("the cache notice, rate limited %s, retry in %s, reads %s", (rateLimited, wait, text) => {
  expect(en.provider.cache.notice("9:41 AM", rateLimited, wait)).toBe(text);
});

test.each([
  ["onto an earlier entry: before it", ["amp", "cline", "kiro"], "kiro", "amp", ["kiro", "amp", "cline"]],
  ["onto a later entry: after it", ["kiro", "amp", "cline"], "kiro", "amp", ["amp", "kiro", "cline"]],
  ["onto itself: unchanged", ["kiro", "amp"], "kiro", "kiro", ["kiro", "amp"]],
  ["an unknown entry: unchanged", ["kiro", "amp"], "zed", "amp", ["kiro", "amp"]],
])("moveInOrder %s", (_name, list, from, to, expected) => {
  expect(moveInOrder(list, from, to)).toEqual(expected);
});

test("Latin currency codes are isolated inside Arabic text, and only there", () => {
  setCurrentLocale("ar-u-nu-latn");
  const text = formatCurrency(12.5, "USD");
  expect(text).toMatch(/\u2066US\$\u2069|\u2066USD\u2069/);
  setCurrentLocale("en-US");
  expect(formatCurrency(12.5, "USD")).toBe("$12.50");
});

describe("AppSelect type-ahead", () => {
  const options: SelectOption[] = ["Alpha", "Beta", "Bravo", "Charlie", "Beacon"].map((text) => ({ value: text, text }));
  test.each([
    ["a repeated letter cycles from the next option", 1, "b", 2],
    ["…and wraps round", 4, "bb", 1],
    ["a longer text matches from the current option on", 1, "be", 1],
    ["…and finds the next that fits", 1, "bea", 4],
    ["no match", 0, "x", -1],
  ])("%s", (_name, current, search, expected) => {
    expect(typeAheadMatch(options, current, search)).toBe(expected);
  });
  test("disabled options are never chosen", () => {
    const some = options.map((o) => (o.text === "Bravo" ? { ...o, disabled: true } : o));
    expect(typeAheadMatch(some, 1, "b")).toBe(4);
  });
});

test.each([
  ["fresh", T0, true],
  ["at five minutes", T0 - 300_000, true],
  ["one millisecond older", T0 - 300_001, false],
  ["from the future", T0 + 1, false],
  ["never read", undefined, false],
])("Claude extra usage %s: shown %s", (_name, fetchedAt, shown) => {
  expect(extraUsageVisible({ cached: false, historyOnly: false, fetchedAt }, T0)).toBe(shown);
  expect(extraUsageVisible({ cached: true, historyOnly: false, fetchedAt }, T0)).toBe(false);
  expect(extraUsageVisible({ cached: false, historyOnly: true, fetchedAt }, T0)).toBe(false);
});

test.each([
  [1, "1 credit"],
  [2, "2 credits"],
  [1.5, "1.5 credits"],
])("%s credits read %s", (n, text) => {
  expect(en.provider.codex.credits(n)).toBe(text);
});

test("a failed Claude connection without live access gets a history-only placeholder", () => {
  const local = placeholderCard("claude", "claude", undefined, { code: "unavailable" }, settingsWith());
  expect(local).toMatchObject({ historyOnly: true });
  expect(local.quotaState).toBeUndefined();
  const live = placeholderCard("claude", "claude", undefined, { code: "sign_in_required", kind: "sign_in" }, settingsWith({ claudeLive: true }));
  expect(live).toMatchObject({ historyOnly: false, quotaState: "sign_in_required", failureKind: "sign_in" });
  expect(placeholderCard("claude", "claude", undefined, { code: "unavailable", kind: "sign_in" }, settingsWith()).failureKind).toBeUndefined();
});

describe("a card's failed read", () => {
  const codex = { id: "codex", name: "Codex", quotaLoading: false } as const;
  const claude = { id: "claude", name: "Claude", quotaLoading: false } as const;
  const cliText = "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local history is required.";
  const renewCodex = "Renew your Codex sign-in to see limits.";
  // The action goes by the read's state and the failure's kind; the words of the text never
  // choose it, so each text below also appears under a kind its words do not suggest.
  test.each<[string, Parameters<typeof quotaFailure>[0], string | undefined, string, string]>([
    ["no error text", codex, undefined, renewCodex, "connect"],
    ["a sign-in failure", { ...claude, failureKind: "sign_in" }, "Your Claude Code sign-in has expired.", "Renew your Claude sign-in to see limits.", "connect"],
    ["a sign-in failure in other words", { ...codex, failureKind: "sign_in" }, "Codex app-server initialization failed.", renewCodex, "connect"],
    ["a missing Codex CLI", { ...codex, failureKind: "cli_missing" }, cliText, "The official Codex CLI is not installed. Install it (npm install -g @openai/codex), then refresh.", "retry"],
    [
      "another missing CLI: the core's own words",
      { ...claude, failureKind: "cli_missing" },
      "Install the official native Claude Code CLI to renew usage access automatically.",
      "Install the official native Claude Code CLI to renew usage access automatically.",
      "retry",
    ],
    [
      "the page's own time limit, beside a failed history read",
      { ...codex, failureKind: "timed_out" },
      "The usage lookup took too long. Try refreshing again. Recorded local history could not be read.",
      "The usage lookup took too long. Try refreshing again.",
      "retry",
    ],
    [
      "any other failure: the core's reason",
      { ...claude, failureKind: "other" },
      "The Claude Code credential file is readable by other users.",
      "The Claude Code credential file is readable by other users.",
      "retry",
    ],
    ["another failure that reads like a sign-in", { ...claude, failureKind: "other" }, "Your Claude Code sign-in has expired.", "Your Claude Code sign-in has expired.", "retry"],
    ["another failure that reads like a missing CLI", { ...codex, failureKind: "other" }, cliText, cliText, "retry"],
    ["another failure that reads like a slow lookup", { ...codex, failureKind: "other" }, "The usage lookup took too long.", "The usage lookup took too long.", "retry"],
    ["a failure without a kind", codex, "Your Codex sign-in changed.", "Your Codex sign-in changed.", "retry"],
    ["a rate limit with a retry time", { ...codex, quotaState: "rate_limited", retryAt: T0 + 120_000, failureKind: "sign_in" }, "Limited.", "Usage paused. Retrying in 2m.", "waiting"],
    ["a rate limit that is over", { ...codex, quotaState: "rate_limited", retryAt: T0, failureKind: "sign_in" }, "Limited.", "Usage requests are rate limited.", "retry"],
    ["a read in progress", { ...codex, quotaLoading: true, failureKind: "sign_in" }, "Failed.", "Reading limits…", "none"],
  ])("%s", (_, card, error, text, action) => {
    expect(quotaFailure(card, error, T0)).toEqual({ text, action });
  });
});
