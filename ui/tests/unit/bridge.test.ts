// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  clearLookupLog,
  createChannel,
  invokeCommand,
  invokeLookup,
  lookupRecords,
  lookupTimeout,
  lookupTimeoutText,
  retryWaitText,
  toProviderError,
} from "../../src/bridge/bridge";
import type { CommandArgs } from "../../src/bridge/commands";
import { minute, T0 } from "./fixtures";

type Reply = { ok: boolean; value?: unknown; error?: unknown };
let replies: (message: { cmd: string; args: Record<string, unknown> }) => Promise<Reply>;

beforeEach(() => {
  replies = async () => ({ ok: true, value: null });
  window.webkit = { messageHandlers: { tessaline: { postMessage: (message) => replies(message) } } };
  clearLookupLog();
});
afterEach(() => {
  vi.useRealTimers();
  delete window.webkit;
});

describe("invokeCommand", () => {
  test("unwraps the envelope and passes a structured rejection on unchanged", async () => {
    const failure = { code: "rate_limited", message: "Slow down.", retryAt: T0 };
    replies = async ({ cmd }) => (cmd === "discover_local_providers" ? { ok: true, value: ["codex"] } : { ok: false, error: failure });
    await expect(invokeCommand("discover_local_providers", { providerIds: ["codex"] })).resolves.toEqual(["codex"]);
    await expect(invokeCommand("startup_enabled")).rejects.toEqual(failure);
  });

  test("a reply that is not an envelope is a failure, not a value", async () => {
    replies = async () => "yes" as unknown as Reply;
    await expect(invokeCommand("panel_pinned")).rejects.toMatch(/could not be read/);
  });
});

test("the command table is checked when the page is built (the tests are type-checked too)", async () => {
  // @ts-expect-error a command the shell does not serve
  await invokeCommand("refresh_everything");
  // @ts-expect-error a required argument left out
  await invokeCommand("set_language");
  // @ts-expect-error an argument of the wrong type
  await invokeCommand("resize_quick", { height: "tall" });
  // @ts-expect-error only the reading commands are lookups
  await invokeLookup("quit_app", {});
  expect(lookupRecords()).toHaveLength(1);
});

describe("invokeLookup", () => {
  test("keeps the last 20 calls with their outcome and provider", async () => {
    replies = async ({ args }) =>
      args.providerId === "codex" ? { ok: false, error: { code: "sign_in_required", message: "Sign in." } } : { ok: true, value: 1 };
    await invokeLookup("refresh_provider", { providerId: "claude" });
    await invokeLookup("refresh_provider", { providerId: "codex" }).catch(() => undefined);
    await invokeLookup("refresh_additional_provider", { providerId: "not-in-catalog" });
    // A call without a provider the page knows, as the types would not let it be written.
    await invokeLookup("read_usage_history", {} as CommandArgs<"read_usage_history">);
    expect(lookupRecords().map((r) => [r.provider, r.outcome])).toEqual([
      ["claude", "success"],
      ["codex", "sign_in_required"],
      ["unknown", "success"],
      ["unknown", "success"],
    ]);
    for (let i = 0; i < 17; i += 1) await invokeLookup("refresh_provider", { providerId: "cursor" });
    const records = lookupRecords();
    expect(records).toHaveLength(20);
    expect(records[0].provider).toBe("codex");
    expect(records.every((r) => r.durationMs !== null && r.durationMs >= 0)).toBe(true);
  });

  test("a refresh_provider call gives up after 75 s while an additional read may take 100 s", async () => {
    vi.useFakeTimers();
    replies = () => new Promise((resolve) => setTimeout(() => resolve({ ok: true, value: "late" }), 100_000));
    const core = invokeLookup("refresh_provider", { providerId: "codex" });
    const additional = invokeLookup("refresh_additional_provider", { providerId: "zed" });
    const coreOutcome = core.catch((rejection) => rejection);
    await vi.advanceTimersByTimeAsync(100_000);
    expect(await coreOutcome).toBe(lookupTimeout);
    await expect(additional).resolves.toBe("late");
    expect(lookupRecords().map((r) => r.outcome)).toEqual(["timeout", "success"]);
  });

  test("only the page's own time limit is recorded as a time-out, not a reply in its words", async () => {
    const rejections: unknown[] = [lookupTimeoutText, { code: "unavailable", message: lookupTimeoutText }];
    replies = async () => ({ ok: false, error: rejections.shift() });
    await invokeLookup("refresh_provider", { providerId: "codex" }).catch(() => undefined);
    await invokeLookup("refresh_provider", { providerId: "codex" }).catch(() => undefined);
    expect(lookupRecords().map((r) => r.outcome)).toEqual(["unavailable", "unavailable"]);
  });
});

describe("toProviderError", () => {
  // A text has no kind of its own: the offer follows the code, so the badge and the button agree.
  test.each([
    ["The provider is limiting requests.", "rate_limited", "other"],
    ["Cursor's sign-in database is unavailable.", "sign_in_required", "sign_in"],
    ["Enter a valid provider API key or access token without whitespace.", "sign_in_required", "sign_in"],
    ["Panel state is unavailable", "unavailable", "other"],
    [lookupTimeoutText, "unavailable", "other"],
  ])("text %j becomes %s", (text, code, kind) => {
    expect(toProviderError(text)).toEqual({ code, kind, message: text });
  });

  test("the page's time limit keeps the page's text for it", () => {
    expect(toProviderError(lookupTimeout)).toEqual({ code: "unavailable", kind: "timed_out", message: lookupTimeoutText });
  });

  // Only the page's own time limit is a time-out, known by the rejection itself, not its words.
  test.each<[string, unknown, string]>([
    ["the page's time limit", lookupTimeout, "timed_out"],
    ["its text on its own", lookupTimeoutText, "other"],
    ["a text that only reads like it", "The usage lookup took too long.", "other"],
    ["a core record with the same text", { code: "unavailable", message: lookupTimeoutText }, "other"],
    ["a record claiming the page's time-out", { code: "unavailable", kind: "timed_out", message: "Slow." }, "other"],
    ["a copy of the page's time limit", { ...lookupTimeout }, "other"],
  ])("%s", (_, rejection, kind) => {
    expect(toProviderError(rejection).kind).toBe(kind);
  });

  test.each([
    ["cli_missing", "cli_missing"],
    ["sign_in", "sign_in"],
    ["other", "other"],
    [undefined, "other"],
    ["Sign in again", "other"],
    [7, "other"],
  ])("a record's kind %j is read as %s", (kind, read) => {
    expect(toProviderError({ code: "unavailable", kind, message: "Failed." }).kind).toBe(read);
  });

  test("keeps a record's finite retry time and a last snapshot with metrics; drops the rest", () => {
    const last = { id: "codex", metrics: [] };
    expect(toProviderError({ code: "rate_limited", kind: "sign_in", message: "Wait.", retryAt: T0, lastSnapshot: last })).toEqual({
      code: "rate_limited",
      kind: "sign_in",
      message: "Wait.",
      retryAt: T0,
      lastSnapshot: last,
    });
    expect(toProviderError({ code: "rate_limited", message: "Wait.", retryAt: "soon", lastSnapshot: { id: "x" } })).toEqual({
      code: "rate_limited",
      kind: "other",
      message: "Wait.",
    });
    expect(toProviderError({ code: "teapot", message: "Odd." }).code).toBe("unavailable");
    expect(toProviderError(42)).toEqual({ code: "unavailable", kind: "other", message: "Usage limits could not be read." });
  });
});

test.each([
  [30_000, "1m"],
  [61 * minute, "1h 1m"],
  [2 * minute, "2m"],
  [-minute, "1m"],
])("retryWaitText %d ms ahead is %s", (ahead, text) => {
  expect(retryWaitText(T0 + ahead, T0)).toBe(text);
});

test("channel messages reach the handler in index order and the channel closes at its end notice", () => {
  const received: unknown[] = [];
  const { channel } = createChannel((message) => received.push(message));
  const send = (detail: object) => window.dispatchEvent(new CustomEvent("tessaline-channel", { detail: { channel, ...detail } }));
  send({ index: 1, message: "second" });
  expect(received).toEqual([]);
  send({ end: 3 });
  send({ index: 0, message: "first" });
  expect(received).toEqual(["first", "second"]);
  send({ index: 2, message: "third" });
  send({ index: 3, message: "after the end" });
  expect(received).toEqual(["first", "second", "third"]);
});
