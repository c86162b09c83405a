import { closeChannel, createChannel, invokeCommand } from "../bridge/bridge";
import type { CommandArgs, CommandResult } from "../bridge/commands";
import { isRecord } from "../bridge/types";
import { findCatalogEntry } from "../catalog/catalog";
import { messages } from "../i18n/language";
import { type PendingCredentialWrite, type Settings, settlePendingWrite } from "../settings/settings";
import type { SettingsChange } from "../settings/useSettings";
import { forgetAdditionalPatch, forgetTokenPatch } from "./rules";

// A credential change touches two stores that cannot be written together: the keyring, owned by
// the core, and the settings, owned by the page. The core checks the credential, sends one
// {id, snapshot} message on the command's `ready` channel and commits its keyring write or
// delete only when the page answers finish_connection_change with saved=true. The page stores
// what it needs to settle the change later before it answers.

export type ChangeCommand =
  | "connect_account_token"
  | "forget_account_token"
  | "connect_additional_provider"
  | "forget_additional_provider";

type CallerArgs<N extends ChangeCommand> = Omit<CommandArgs<N>, "ready" | "generation">;

export type Update = (change: SettingsChange) => boolean;

export interface ChangeOptions {
  label?: string;
  validate?: (snapshot: unknown) => void;
  discardGeneration?: string;
  cleanupOnly?: boolean;
}

const settingsText = () => messages().panel.messages.settingsNotSaved;
const resumeText = () => messages().connections.resumeConnection;
// The core's answer when it stopped waiting for the page's answer.
const settingsUnavailable = "connection_settings_unavailable";

// Connection ids with a change running now; one change per connection at a time.
const inFlight = new Set<string>();

export function connectionIdOf(command: ChangeCommand, providerId: string): string {
  return command.includes("additional") ? `external-${providerId}` : providerId;
}

function kindOf(command: ChangeCommand, providerId: string): "write" | "removal" | "other" {
  const keyed = !command.includes("additional") || findCatalogEntry(providerId)?.source === "api";
  if (!keyed) return "other";
  return command.startsWith("connect") ? "write" : "removal";
}

// The text of a thrown failure: the core's message, or a text the page threw itself.
export const failureText = (error: unknown) =>
  typeof error === "string" ? error : isRecord(error) && typeof error.message === "string" ? error.message : undefined;

// For each key of the patch: back to the earlier value while nobody changed it since; for
// lists, only the patch's own additions and removals are undone; otherwise the later change wins.
export function revertSettingsPatch(current: Settings, before: Settings, patch: Partial<Settings>): Partial<Settings> {
  const revert: Record<string, unknown> = {};
  const currentRecord = current as unknown as Record<string, unknown>;
  const beforeRecord = before as unknown as Record<string, unknown>;
  for (const [key, value] of Object.entries(patch)) {
    const now = currentRecord[key];
    const earlier = beforeRecord[key];
    if (JSON.stringify(now) === JSON.stringify(value)) {
      revert[key] = earlier;
    } else if (Array.isArray(value) && Array.isArray(now)) {
      const earlierList = Array.isArray(earlier) ? earlier : [];
      const text = (item: unknown) => JSON.stringify(item);
      const has = (list: unknown[], item: unknown) => list.some((other) => text(other) === text(item));
      const added = value.filter((item) => !has(earlierList, item));
      const removed = earlierList.filter((item) => !has(value, item));
      const kept = now.filter((item) => !has(added, item));
      revert[key] = [...kept, ...removed.filter((item) => !has(kept, item))];
    }
  }
  return revert as Partial<Settings>;
}

export async function checkSavedGeneration(write: PendingCredentialWrite): Promise<boolean> {
  const answer: unknown = await invokeCommand("saved_connection_matches", { connectionId: write.id, generation: write.generation });
  if (typeof answer !== "boolean") throw resumeText();
  return answer;
}

// The page's one runner of a two-phase connection change. Answers the command's result, or
// nothing when a failed command turns out to have saved the credential after all.
export async function runConnectionChange<N extends ChangeCommand>(
  command: N,
  args: CallerArgs<N>,
  update: Update,
  patchFor: (settings: Settings) => Partial<Settings>,
  options: ChangeOptions = {},
): Promise<CommandResult<N> | undefined> {
  const providerId = (args as { providerId: string }).providerId;
  const id = connectionIdOf(command, providerId);
  if (inFlight.has(id)) throw messages().connections.token.checking;
  inFlight.add(id);
  const kind = kindOf(command, providerId);
  const write: PendingCredentialWrite | undefined =
    kind === "write" ? { id, generation: crypto.randomUUID(), ...(options.label ? { label: options.label } : {}) } : undefined;

  let active = true;
  let answeredSaved = false;
  let deferred: unknown;
  let before: Settings | undefined;
  let patch: Partial<Settings> = {};

  const onMessage = async (message: unknown) => {
    if (!active || !isRecord(message) || typeof message.id !== "number") return;
    let saved = false;
    try {
      options.validate?.(message.snapshot);
      saved = update((current) => {
        const removals = current.pendingCredentialRemovals ?? [];
        const writes = current.pendingCredentialWrites ?? [];
        const existing = writes.find((w) => w.id === id);
        if (existing?.generation !== options.discardGeneration) throw resumeText();
        if (options.cleanupOnly && !removals.includes(id)) throw settingsText();
        before = current;
        if (write) {
          patch = { pendingCredentialWrites: [...writes, write] };
        } else {
          patch = {
            ...patchFor(current),
            ...(existing ? { pendingCredentialWrites: writes.filter((w) => w.id !== id) } : {}),
            pendingCredentialRemovals:
              kind === "removal" ? (removals.includes(id) ? [...removals] : [...removals, id]) : removals.filter((r) => r !== id),
          };
        }
        return patch;
      });
      if (!saved) deferred = settingsText();
    } catch (error) {
      deferred = error;
      saved = false;
    }
    answeredSaved = saved;
    try {
      await invokeCommand("finish_connection_change", { id: message.id, saved });
    } catch {
      deferred = settingsText();
    }
  };

  const ready = createChannel((message) => void onMessage(message));
  try {
    const callArgs = { ...args, ready, ...(write ? { generation: write.generation } : {}) } as unknown as CommandArgs<N>;
    let result: CommandResult<N>;
    try {
      result = await (invokeCommand as (name: N, args: CommandArgs<N>) => Promise<CommandResult<N>>)(command, callArgs);
    } catch (error) {
      if (answeredSaved && write) {
        const saved = await checkSavedGeneration(write);
        if (!update((current) => settlePendingWrite(current, write, saved))) throw settingsText();
        if (saved) return undefined;
      } else if (answeredSaved && before) {
        const earlier = before;
        if (!update((current) => revertSettingsPatch(current, earlier, patch))) throw settingsText();
      }
      if (deferred !== undefined) throw deferred;
      if (failureText(error) === settingsUnavailable) throw settingsText();
      throw error;
    }
    if (write) {
      if (!update((current) => settlePendingWrite(current, write, true))) throw settingsText();
    } else if (kind === "removal") {
      update((current) => ({ pendingCredentialRemovals: (current.pendingCredentialRemovals ?? []).filter((r) => r !== id) }));
    }
    return result;
  } finally {
    active = false;
    closeChannel(ready);
    inFlight.delete(id);
  }
}

// Settles a write that may or may not have reached the keyring (at start, or on request).
export async function resumePendingWrite(write: PendingCredentialWrite, update: Update): Promise<void> {
  if (inFlight.has(write.id)) return;
  const saved = await checkSavedGeneration(write);
  if (!update((current) => settlePendingWrite(current, write, saved))) throw settingsText();
}

export function discardPendingWrite(write: PendingCredentialWrite, update: Update) {
  const options = { discardGeneration: write.generation };
  if (write.id.startsWith("external-")) {
    const providerId = write.id.slice(9);
    return runConnectionChange("forget_additional_provider", { providerId }, update, (current) => forgetAdditionalPatch(current, providerId), options);
  }
  const providerId = write.id as "codex" | "cursor";
  return runConnectionChange("forget_account_token", { providerId }, update, (current) => forgetTokenPatch(current, providerId), options);
}

export function finishCredentialRemoval(providerId: string, additional: boolean, update: Update) {
  const options = { cleanupOnly: true };
  if (additional) return runConnectionChange("forget_additional_provider", { providerId }, update, () => ({}), options);
  return runConnectionChange("forget_account_token", { providerId: providerId as "codex" | "cursor" }, update, () => ({}), options);
}
