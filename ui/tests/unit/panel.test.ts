import { describe, expect, test } from "vitest";
import { orderedCards, type PanelInputs, panelModel } from "../../src/app/panel";
import { lookupTimeout, toProviderError } from "../../src/bridge/bridge";
import { quotaFailure } from "../../src/cards/failure";
import type { CoreCard } from "../../src/readings/types";
import type { CoreResult } from "../../src/scheduler/core";
import { card, metric, minute, resultFor, settingsWith, T0 } from "./fixtures";

const session = (used: number) => [metric("Session", used, T0 + 90 * minute, 300)];

function inputs(results: CoreResult[], stored: Record<string, unknown> = {}, extra: Partial<PanelInputs> = {}): PanelInputs {
  // Stored settings never start in demo mode; the panel turns it on.
  const settings = { ...settingsWith({ liveProviders: ["claude", "codex", "cursor"], claudeLive: true, ...stored }), demo: stored.demo === true };
  return {
    settings,
    page: "overview",
    selectedConnection: "",
    now: T0,
    demoCycleStart: T0,
    cards: orderedCards(settings, results, T0),
    core: { connections: [], results, loading: false, updatedAt: null, nextRefreshAt: null },
    additional: { results: [], loading: false, nextRefreshAt: null },
    ...extra,
  };
}

test("cards follow the provider order; a provider's accounts keep the readers' order", () => {
  const results = [
    resultFor(card("codex", session(10), { connectionKey: "codex" })),
    resultFor(card("claude", session(20))),
    resultFor(card("codex", session(30), { connectionKey: "work" })),
  ];
  const order = (stored: Record<string, unknown>) =>
    orderedCards(settingsWith(stored), results, T0).map((c) => `${c.id}:${c.connectionKey}`);
  expect(order({})).toEqual(["claude:claude", "codex:codex", "codex:work"]);
  expect(order({ providerOrder: ["codex", "cursor", "claude"] })).toEqual(["codex:codex", "codex:work", "claude:claude"]);
});

describe("the page in view", () => {
  const codex = [resultFor(card("codex", session(10)))];
  test.each([
    ["codex", {}, false],
    ["codex", { enabled: ["claude", "cursor"] }, true],
    ["cursor", { liveProviders: ["codex"] }, true],
    ["additional:openrouter", {}, true],
    ["additional:openrouter", { additionalConnections: [{ id: "openrouter", label: "Work", consentVersion: 1 }] }, false],
    ["costs", {}, false],
    ["costs", { liveProviders: [] }, true],
    ["overview", { liveProviders: [] }, false],
  ])("%s with %j is gone: %s", (page, stored, gone) => {
    expect(panelModel(inputs(codex, stored, { page })).pageGone).toBe(gone);
  });

  test("a provider page adds a placeholder for an account that failed before its first reading", () => {
    const failed: CoreResult = { ...resultFor(card("codex", [])), key: "work", label: "Work", error: "Sign in again." };
    delete failed.provider;
    const model = panelModel(inputs([resultFor(card("codex", session(10))), failed], {}, { page: "codex", selectedConnection: "work" }));
    expect(model.providerCards.map((c) => c.connectionKey)).toEqual(["codex", "work"]);
    expect(model.selectedCard).toMatchObject({ connectionKey: "work", accountLabel: "Work", quotaState: "unavailable" });
    expect(model.planBadge).toBe("Unavailable");
  });
});

test.each<[string, Partial<CoreCard>, Partial<CoreResult>, string]>([
  ["history only", { historyOnly: true }, {}, "Local history"],
  ["a live reading", {}, {}, "Pro"],
  ["a cached reading", { cached: true }, {}, "Cached quotas"],
  ["nothing read yet", { metrics: [] }, { quotaLoading: true }, "Reading…"],
  ["a rate limit", { metrics: [], quotaState: "rate_limited" }, {}, "Rate limited"],
  ["a sign-in", { metrics: [], quotaState: "sign_in_required" }, {}, "Sign in"],
  ["anything else", { metrics: [], quotaState: "unavailable" }, {}, "Unavailable"],
])("the plan badge for %s", (_, cardExtra, resultExtra, badge) => {
  const result = resultFor(card("codex", session(10), cardExtra), resultExtra);
  expect(panelModel(inputs([result], {}, { page: "codex" })).planBadge).toBe(badge);
});

// A failed read is offered Connect exactly when its badge says "Sign in", for every record the
// core sends (its code follows from its kind: sign_in with sign_in_required, the other kinds with
// unavailable) and for every rejection that is not a record.
test.each<[string, unknown]>([
  ["a sign-in failure", { code: "sign_in_required", kind: "sign_in", message: "Your Claude Code sign-in has expired." }],
  ["a missing CLI", { code: "unavailable", kind: "cli_missing", message: "Install the official Codex CLI." }],
  ["another failure", { code: "unavailable", kind: "other", message: "The provider could not be reached." }],
  ["a record without a kind", { code: "unavailable", message: "Failed." }],
  ["a text that reads like a sign-in", "Cursor's sign-in database is unavailable."],
  ["a text about an API key", "Enter a valid provider API key or access token without whitespace."],
  ["any other text", "Panel state is unavailable"],
  ["the page's time limit", lookupTimeout],
  ["something that is not a failure at all", 42],
])("the badge and the button of %s agree", (_, rejection) => {
  const failure = toProviderError(rejection);
  const failed: CoreResult = { ...resultFor(card("codex", [])), error: failure.message, quotaFailure: failure };
  delete failed.provider;
  const model = panelModel(inputs([failed], {}, { page: "codex" }));
  const action = quotaFailure(model.selectedCard!, failure.message, T0).action;
  expect(["connect", "retry"]).toContain(action);
  expect(model.planBadge === "Sign in", `${model.planBadge} with ${action}`).toBe(action === "connect");
});

test("status lines name the connections still reading or failing, but not the one shown in full", () => {
  const reading: CoreResult = { ...resultFor(card("codex", [])), key: "work", label: "Work", loading: true };
  delete reading.provider;
  const failing = resultFor(card("claude", session(10)), { error: "Claude is limiting requests." });
  const fine = resultFor(card("codex", session(10)));
  const results = [reading, failing, fine];
  expect(panelModel(inputs(results)).statusLines).toEqual(["Reading Codex · Work…", "Claude: Claude is limiting requests."]);
  expect(panelModel(inputs(results, {}, { page: "claude" })).statusLines).toEqual([]);
  expect(panelModel(inputs(results, {}, { page: "codex" })).statusLines).toEqual(["Reading Codex · Work…"]);
  expect(panelModel(inputs(results, { demo: true })).statusLines).toEqual([]);
});
