import { describe, expect, test } from "vitest";
import { findCatalogEntry } from "../../src/catalog/catalog";
import { edgeScrollStep } from "../../src/connections/controls";
import { additionalToken, connectDefaultPatch, enableClaudeLivePatch, pickerLists, type RowResult, rowStateText } from "../../src/connections/rules";
import { copyDefaults, type Settings } from "../../src/settings/settings";

const settings = (patch: Partial<Settings>): Settings => ({ ...copyDefaults(), legalVersion: "1.1-providers-7", ...patch });
const profile = (providerId: "codex" | "claude", paused = false) => ({ key: `k${Math.random()}`.replace(".", ""), providerId, label: "L", directory: "/d", paused });

describe("row state of a built-in provider", () => {
  const fetched: RowResult = { loading: false, provider: { fetchedAt: 1 } };
  test.each<[string, Partial<Settings>, "claude" | "codex" | "cursor", RowResult | undefined, string]>([
    ["demo, enabled", { demo: true }, "codex", undefined, "Sample data enabled"],
    ["two unpaused profiles", { profiles: [profile("codex"), profile("codex"), profile("codex", true)] }, "codex", undefined, "2 local accounts connected"],
    ["profiles count nothing in token mode", { tokenProviders: ["codex"], profiles: [profile("codex")] }, "codex", undefined, "Not connected"],
    ["Claude history", { liveProviders: ["claude"] }, "claude", { loading: false, provider: { history: { available: true } } }, "Connected · local history"],
    ["Claude under the earlier consent", { liveProviders: ["claude"], claudeLive: true, legalVersion: "1.1-providers-6" }, "claude", fetched, "Local profile selected"],
    ["Claude live", { liveProviders: ["claude"], claudeLive: true }, "claude", fetched, "Connected"],
    ["cached and rate limited", { liveProviders: ["codex"] }, "codex", { loading: false, provider: { cached: true }, quotaFailure: { code: "rate_limited" } }, "Rate limited (cached)"],
    ["token, fetched", { liveProviders: ["cursor"], tokenProviders: ["cursor"] }, "cursor", fetched, "Connected with account token"],
    ["token, loading", { liveProviders: ["cursor"], tokenProviders: ["cursor"] }, "cursor", { loading: true }, "Reading subscription limits..."],
    ["token, failed", { liveProviders: ["cursor"], tokenProviders: ["cursor"] }, "cursor", { loading: false, error: "x" }, "Account token needs attention"],
    ["local, rate limited", { liveProviders: ["codex"] }, "codex", { loading: false, quotaFailure: { code: "rate_limited" } }, "Local profile selected · rate limited"],
  ])("%s", (_name, patch, id, result, expected) => {
    expect(rowStateText(settings(patch), id, result)).toBe(expected);
  });
});

describe("changes and lists", () => {
  test("connecting out of token mode pauses the provider's profiles and ends ignoring it", () => {
    const current = settings({ tokenProviders: ["codex"], ignoredLocalProviders: ["codex"], profiles: [profile("codex"), profile("claude")] });
    const patch = connectDefaultPatch(current, "codex");
    expect(patch).toMatchObject({ liveProviders: ["codex"], tokenProviders: [], ignoredLocalProviders: [], demo: false });
    expect(patch.profiles!.map((p) => p.paused)).toEqual([true, false]);
  });

  test.each<[string, Settings["profiles"], string[]]>([
    ["no Claude profile: the default connection goes live", [profile("codex")], ["codex", "claude"]],
    ["a paused Claude profile: the default connection goes live", [profile("claude", true)], ["codex", "claude"]],
    ["an unpaused Claude profile: the profile is the connection, not the default", [profile("claude")], ["codex"]],
  ])("switching on live Claude with %s", (_name, profiles, live) => {
    const patch = enableClaudeLivePatch(settings({ liveProviders: ["codex"], profiles }));
    expect(patch).toMatchObject({ claudeLive: true, liveProviders: live });
    expect(patch.enabled).toContain("claude");
  });

  test.each([
    ["gemini", { accessToken: "tok", projectId: "proj" }],
    ["zed", { accessToken: "tok", userId: "proj" }],
    ["fireworks", { accessToken: "tok", accountId: "proj" }],
  ])("%s sends its identifier with the token", (id, record) => {
    expect(JSON.parse(additionalToken(findCatalogEntry(id)!, "tok", "  proj "))).toEqual(record);
  });

  test("research entries go to the second list unless connected", () => {
    const plain = pickerLists(settings({}), "", "all", new Set());
    expect(plain.other.map((e) => e.id)).toEqual(["duckai", "microsoft-copilot"]);
    const connected = pickerLists(
      settings({ additionalConnections: [{ id: "duckai", label: "Duck", consentVersion: 1, enabled: true }] }),
      "duck",
      "all",
      new Set(),
    );
    expect([connected.main.map((e) => e.id), connected.other]).toEqual([["duckai"], []]);
  });
});

describe("scrolling while a drag is near the panel's edges", () => {
  const area = { left: 50, right: 350, top: 100, bottom: 500 };
  test.each([
    ["on the top zone's inner edge", 200, 135, -10],
    ["just below the top zone", 200, 136, 0],
    ["above the area", 200, 40, -10],
    ["in the middle", 200, 300, 0],
    ["just above the bottom zone", 200, 464, 0],
    ["on the bottom zone's inner edge", 200, 465, 10],
    ["below the area", 200, 600, 10],
    ["beside the area on the left", 49, 480, 0],
    ["beside the area on the right", 351, 120, 0],
    ["on the area's left edge", 50, 480, 10],
  ])("%s", (_name, x, y, step) => {
    expect(edgeScrollStep(area, x, y)).toBe(step);
  });
});
