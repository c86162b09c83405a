// @vitest-environment jsdom
import { beforeEach, describe, expect, test } from "vitest";
import {
  discardPendingWrite,
  finishCredentialRemoval,
  resumePendingWrite,
  revertSettingsPatch,
  runConnectionChange,
} from "../../src/connections/changes";
import { copyDefaults, type Settings } from "../../src/settings/settings";
import type { SettingsChange } from "../../src/settings/useSettings";

type Message = { cmd: string; args: Record<string, unknown> };
type Reply = { ok: boolean; value?: unknown; error?: unknown };

// Plays the core's side of a change: the {id, snapshot} message on `ready`, then the wait for
// finish_connection_change, then the command's own answer.
interface FakeCore {
  calls: Message[];
  saved: boolean[];
  commandAnswer: (saved: boolean) => Reply;
  matches: unknown;
}
let core: FakeCore;

function fakeBridge() {
  let waiting: ((saved: boolean) => void) | undefined;
  window.webkit = {
    messageHandlers: {
      tessaline: {
        postMessage: async (message: Message) => {
          core.calls.push(message);
          if (message.cmd === "finish_connection_change") {
            core.saved.push(message.args.saved as boolean);
            waiting?.(message.args.saved as boolean);
            return { ok: true, value: null };
          }
          if (message.cmd === "saved_connection_matches") return { ok: true, value: core.matches };
          const ready = message.args.ready as { channel: number } | undefined;
          if (!ready) return { ok: true, value: null };
          const answered = new Promise<boolean>((resolve) => (waiting = resolve));
          window.dispatchEvent(
            new CustomEvent("tessaline-channel", { detail: { channel: ready.channel, index: 0, message: { id: 7, snapshot: null } } }),
          );
          return core.commandAnswer(await answered);
        },
      },
    },
  };
}

function store(initial: Partial<Settings>) {
  const box = { settings: { ...copyDefaults(), ...initial } as Settings, refuse: false };
  const update = (change: SettingsChange) => {
    const patch = typeof change === "function" ? change(box.settings) : change;
    if (box.refuse) return false;
    box.settings = { ...box.settings, ...patch };
    return true;
  };
  return { box, update };
}

const generation = "0f8fad5b-d9cb-469f-a165-70867728950e";

beforeEach(() => {
  core = { calls: [], saved: [], commandAnswer: () => ({ ok: true, value: { id: "cursor" } }), matches: false };
  fakeBridge();
});

describe("credential writes", () => {
  test("the pending write is stored before the answer and settled into a token connection after success", async () => {
    const { box, update } = store({ enabled: [] });
    let pendingWhenAnswered: unknown;
    core.commandAnswer = () => {
      pendingWhenAnswered = box.settings.pendingCredentialWrites;
      return { ok: true, value: { id: "cursor" } };
    };
    await runConnectionChange("connect_account_token", { providerId: "cursor", token: "t", accountId: null }, update, () => ({}));
    expect(core.saved).toEqual([true]);
    expect(pendingWhenAnswered).toEqual([{ id: "cursor", generation: expect.stringMatching(/^[0-9a-f-]{36}$/) }]);
    const sent = core.calls.find((c) => c.cmd === "connect_account_token")!;
    expect(sent.args.generation).toBe((pendingWhenAnswered as Array<{ generation: string }>)[0].generation);
    expect(box.settings).toMatchObject({ pendingCredentialWrites: [], liveProviders: ["cursor"], tokenProviders: ["cursor"], enabled: ["cursor"] });
  });

  test.each([
    [true, undefined, { liveProviders: ["cursor"], pendingCredentialWrites: [] }],
    [false, "Cursor refused the token.", { liveProviders: [], pendingCredentialWrites: [] }],
  ])("a failure after a saved answer is settled by the saved generation (%s)", async (matches, thrown, after) => {
    const { box, update } = store({});
    core.matches = matches;
    core.commandAnswer = () => ({ ok: false, error: "Cursor refused the token." });
    const run = runConnectionChange("connect_account_token", { providerId: "cursor", token: "t" }, update, () => ({}));
    if (thrown) await expect(run).rejects.toBe(thrown);
    else await expect(run).resolves.toBeUndefined();
    expect(box.settings).toMatchObject(after);
  });

  test("an earlier pending write blocks a new one, and the core is answered not saved", async () => {
    const { box, update } = store({ pendingCredentialWrites: [{ id: "cursor", generation }] });
    core.commandAnswer = (saved) => (saved ? { ok: true, value: null } : { ok: false, error: "connection_settings_unavailable" });
    await expect(runConnectionChange("connect_account_token", { providerId: "cursor", token: "t" }, update, () => ({}))).rejects.toBe(
      "Resume connection",
    );
    expect(core.saved).toEqual([false]);
    expect(box.settings.pendingCredentialWrites).toEqual([{ id: "cursor", generation }]);
  });

  test("a second change of the same connection is refused without reaching the core", async () => {
    const { update } = store({});
    const first = runConnectionChange("connect_account_token", { providerId: "codex", token: "a" }, update, () => ({}));
    await expect(runConnectionChange("connect_account_token", { providerId: "codex", token: "b" }, update, () => ({}))).rejects.toBe(
      "Checking token…",
    );
    await first;
    expect(core.calls.filter((c) => c.cmd === "connect_account_token")).toHaveLength(1);
  });

  test("a refused settings write answers not saved and reports the settings text", async () => {
    const { box, update } = store({});
    box.refuse = true;
    core.commandAnswer = () => ({ ok: false, error: "connection_settings_unavailable" });
    await expect(runConnectionChange("connect_account_token", { providerId: "codex", token: "a" }, update, () => ({}))).rejects.toBe(
      "Your settings could not be saved on this device.",
    );
    expect(core.saved).toEqual([false]);
  });
});

describe("removals and other changes", () => {
  test("a failed forget reverts the caller's patch and the removal marker", async () => {
    const { box, update } = store({ liveProviders: ["codex", "cursor"], tokenProviders: ["cursor"], pendingCredentialRemovals: [] });
    core.commandAnswer = () => ({ ok: false, error: "The keyring could not remove the token." });
    const patch = (s: Settings) => ({ liveProviders: s.liveProviders.filter((id) => id !== "cursor") });
    await expect(runConnectionChange("forget_account_token", { providerId: "cursor" }, update, patch)).rejects.toBe(
      "The keyring could not remove the token.",
    );
    expect(box.settings).toMatchObject({ liveProviders: ["codex", "cursor"], pendingCredentialRemovals: [] });
  });

  test("a local source is neither a write nor a removal", async () => {
    const { box, update } = store({});
    core.commandAnswer = () => ({ ok: true, value: null });
    await runConnectionChange("forget_additional_provider", { providerId: "kiro" }, update, () => ({ demo: false }));
    expect(core.calls.find((c) => c.cmd === "forget_additional_provider")!.args.generation).toBeUndefined();
    expect(box.settings.pendingCredentialRemovals).toEqual([]);
    await runConnectionChange("connect_additional_provider", { providerId: "kiro", token: "" }, update, () => ({}));
    expect(core.calls.find((c) => c.cmd === "connect_additional_provider")!.args.generation).toBeUndefined();
    expect(box.settings.pendingCredentialWrites ?? []).toEqual([]);
  });

  const deepseek = { id: "deepseek", label: "DeepSeek", consentVersion: 1 as const, enabled: true };
  const openrouter = { id: "openrouter", label: "OpenRouter", consentVersion: 1 as const, enabled: true };
  test.each<[string, string, Partial<Settings>, Partial<Settings>]>([
    [
      "cursor",
      "forget_account_token",
      { liveProviders: ["cursor", "codex"], tokenProviders: [], ignoredLocalProviders: [] },
      { liveProviders: ["codex"], tokenProviders: ["cursor"], ignoredLocalProviders: ["cursor"] },
    ],
    ["external-deepseek", "forget_additional_provider", { additionalConnections: [deepseek, openrouter] }, { additionalConnections: [openrouter] }],
  ])("discarding the pending write of %s forgets it and drops the connection", async (id, command, initial, after) => {
    const write = { id, generation };
    const { box, update } = store({ ...initial, pendingCredentialWrites: [write] });
    core.commandAnswer = () => ({ ok: true, value: null });
    await discardPendingWrite(write, update);
    expect(core.calls.find((c) => c.cmd === command)!.args.providerId).toBe(id.replace("external-", ""));
    expect(box.settings).toMatchObject({ ...after, pendingCredentialWrites: [], pendingCredentialRemovals: [] });
  });

  test("finishing a removal that is not marked answers not saved", async () => {
    const { update } = store({ pendingCredentialRemovals: [] });
    core.commandAnswer = (saved) => (saved ? { ok: true, value: null } : { ok: false, error: "connection_settings_unavailable" });
    await expect(finishCredentialRemoval("deepseek", true, update)).rejects.toBe("Your settings could not be saved on this device.");
    expect(core.saved).toEqual([false]);
  });
});

describe("settling and reverting", () => {
  test.each([
    [true, { liveProviders: ["codex"], tokenProviders: ["codex"], pendingCredentialWrites: [] }],
    [false, { liveProviders: [], tokenProviders: [], pendingCredentialWrites: [] }],
  ])("a pending write resumed at start becomes a connection only when the keyring holds it (%s)", async (matches, after) => {
    const write = { id: "codex", generation };
    const { box, update } = store({ pendingCredentialWrites: [write] });
    core.matches = matches;
    await resumePendingWrite(write, update);
    expect(box.settings).toMatchObject(after);
  });

  test("a resume answer that is not a boolean keeps the write", async () => {
    const write = { id: "codex", generation };
    const { box, update } = store({ pendingCredentialWrites: [write] });
    core.matches = "yes";
    await expect(resumePendingWrite(write, update)).rejects.toBe("Resume connection");
    expect(box.settings.pendingCredentialWrites).toEqual([write]);
  });

  test("the revert undoes only what the patch did and nobody changed since", () => {
    const before = { ...copyDefaults(), liveProviders: ["codex", "cursor"], demo: true } as Settings;
    const patch = { liveProviders: ["codex"], ignoredLocalProviders: ["cursor"], demo: false } as Partial<Settings>;
    const current = { ...before, ...patch, liveProviders: ["codex", "claude"], demo: true } as Settings;
    expect(revertSettingsPatch(current, before, patch)).toEqual({
      liveProviders: ["codex", "claude", "cursor"],
      ignoredLocalProviders: [],
    });
  });
});
