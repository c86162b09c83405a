import { describe, expect, test } from "vitest";
import { footerMinutes, footerStatus, type StatusInput } from "../../src/app/footer";
import { setCurrentLocale } from "../../src/i18n/locale";
import { card, hour, metric, minute, T0 } from "./fixtures";

describe("next update minutes", () => {
  const base = { demo: false, intervalMs: 5 * minute, now: T0, demoCycleStart: T0, nextRefreshAt: null, refreshMinutes: 1 };
  test.each([
    ["demo mode counts down the pretend cycle", { demo: true, now: T0 + 90_000 }, 4],
    ["demo mode starts again after a full cycle", { demo: true, now: T0 + 5 * minute }, 5],
    ["the earliest next read", { nextRefreshAt: T0 + 61_000 }, 2],
    ["a read that is due now still says one minute", { nextRefreshAt: T0 - 1 }, 1],
    ["nothing scheduled shows the interval", {}, 5],
  ])("%s", (_name, change, minutes) => {
    expect(footerMinutes({ ...base, ...change })).toBe(minutes);
  });
});

describe("footer status", () => {
  setCurrentLocale("en-US");
  const base: StatusInput = {
    demo: false,
    now: T0,
    timeFormat: "24",
    pageKind: "other",
    lastSuccessAt: null,
    anyProvider: true,
    anyLoading: false,
  };
  const limited = card("codex", [], { quotaState: "rate_limited", retryAt: T0 + 2 * minute });

  test.each([
    ["demo", { demo: true }, "Sample data only"],
    ["updated elsewhere", { lastSuccessAt: T0 - hour }, "Updated 08:00"],
    [
      "cached on a provider page",
      { pageKind: "provider", selectedCard: card("codex", [metric("Session", 1, null)], { cached: true }), lastSuccessAt: T0 },
      "Cached from 09:00",
    ],
    ["rate limited with a retry ahead", { pageKind: "provider", selectedCard: limited }, "Usage rate limited. Usage retry in 2m"],
    ["reading", { anyLoading: true }, "Reading usage…"],
    ["nothing read", {}, "Usage unavailable"],
    ["nothing connected", { anyProvider: false }, "Connect to refresh"],
  ] as const)("%s", (_name, change, text) => {
    expect(footerStatus({ ...base, ...change } as StatusInput)).toBe(text);
  });
});
