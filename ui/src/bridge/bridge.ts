import { findCatalogEntry } from "../catalog/catalog";
import { formatNumber } from "../i18n/format";
import { en } from "../i18n/en";
import { messages } from "../i18n/language";
import type { ChannelArgument, CommandArgs, CommandName, CommandResult, LookupName } from "./commands";
import { coreFailureKinds, isRecord, type FailureKind, type ProviderError, type Snapshot } from "./types";

// The shell registers this handler with reply; a call resolves to the envelope
// {ok: true, value} or {ok: false, error} so that structured rejections survive.
interface MessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown> | unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { tessaline?: MessageHandler } };
  }
}

export const bridgeUnavailableText = en.common.errors.desktopUnavailable;
export const malformedReplyText = en.common.errors.malformedReply;

function handler(): MessageHandler | undefined {
  return typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.tessaline;
}

export function hasDesktopBridge(): boolean {
  return handler() !== undefined;
}

// A command without required arguments may leave out its argument object.
type ArgumentsOf<N extends CommandName> = {} extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];

// The page's one way to call a native command; the command table in ./commands
// fixes each command's arguments and result.
export async function invokeCommand<N extends CommandName>(name: N, ...[args]: ArgumentsOf<N>): Promise<CommandResult<N>> {
  const target = handler();
  if (!target) throw bridgeUnavailableText;
  const message = { cmd: name, args: (args ?? {}) as Record<string, unknown> };
  const reply = (await target.postMessage(message)) as { ok?: unknown; value?: unknown; error?: unknown };
  if (reply === null || typeof reply !== "object" || typeof reply.ok !== "boolean") throw malformedReplyText;
  if (reply.ok) return (reply.value ?? null) as CommandResult<N>;
  throw reply.error;
}

// ---- callback channels ----------------------------------------------------

interface ChannelDetail {
  channel: number;
  index?: number;
  message?: unknown;
  end?: number;
}

interface OpenChannel {
  next: number;
  held: Map<number, unknown>;
  end?: number;
  onMessage: (message: unknown) => void;
}

const channels = new Map<number, OpenChannel>();
let listening = false;

function deliver(id: number, channel: OpenChannel) {
  while (channel.held.has(channel.next)) {
    const message = channel.held.get(channel.next);
    channel.held.delete(channel.next);
    channel.next += 1;
    try {
      channel.onMessage(message);
    } catch (error) {
      // A failing handler must not stop later deliveries.
      setTimeout(() => {
        throw error;
      });
    }
  }
  if (channel.end !== undefined && channel.next >= channel.end) channels.delete(id);
}

function onChannelEvent(event: Event) {
  const detail = (event as CustomEvent<ChannelDetail>).detail;
  if (!detail || typeof detail.channel !== "number") return;
  const channel = channels.get(detail.channel);
  if (!channel) return;
  if (typeof detail.end === "number") channel.end = detail.end;
  else if (typeof detail.index === "number" && detail.index >= channel.next) channel.held.set(detail.index, detail.message);
  deliver(detail.channel, channel);
}

// A channel argument for a command: messages reach onMessage strictly in index order.
export function createChannel(onMessage: (message: unknown) => void): ChannelArgument {
  if (!listening) {
    window.addEventListener("tessaline-channel", onChannelEvent);
    listening = true;
  }
  let id: number;
  do id = crypto.getRandomValues(new Uint32Array(1))[0];
  while (channels.has(id));
  channels.set(id, { next: 0, held: new Map(), onMessage });
  return { channel: id };
}

export function closeChannel(argument: ChannelArgument): void {
  channels.delete(argument.channel);
}

// ---- reading commands -------------------------------------------------------

export type LookupOutcome = "pending" | "success" | "timeout" | "rate_limited" | "sign_in_required" | "unavailable";

export interface LookupRecord {
  command: string;
  provider: string;
  startedAt: number;
  durationMs: number | null;
  outcome: LookupOutcome;
}

export const lookupTimeoutText = en.common.errors.lookupTimeout;
// The rejection of a lookup that outran the page's own time limit. It is known by being this one
// object, so no reply of the core passes for it, whatever its words; its message is the page's
// text for it, which a reader shows as it shows any rejection's message.
export const lookupTimeout: { readonly message: string } = Object.freeze({ message: lookupTimeoutText });
const lookupLogSize = 20;
const lookupLog: LookupRecord[] = [];

export function lookupLimitMs(name: string): number {
  if (name === "read_usage_history") return 90_000;
  if (name.includes("additional")) return 120_000;
  return 75_000;
}

function lookupProvider(args: { providerId?: unknown }): string {
  const id = args.providerId;
  if (id === "claude" || id === "codex" || id === "cursor") return id;
  if (typeof id === "string" && findCatalogEntry(id)) return id;
  return "unknown";
}

function outcomeOf(rejection: unknown): LookupOutcome {
  if (rejection === lookupTimeout) return "timeout";
  if (isRecord(rejection)) {
    const code = rejection.code;
    if (code === "rate_limited" || code === "sign_in_required") return code;
  }
  return "unavailable";
}

// The only way the page calls the three reading commands: each call has a time
// limit and leaves a record for the diagnostics report.
export async function invokeLookup<N extends LookupName>(name: N, args: CommandArgs<N>): Promise<CommandResult<N>> {
  const record: LookupRecord = {
    command: name,
    provider: lookupProvider(args),
    startedAt: Date.now(),
    durationMs: null,
    outcome: "pending",
  };
  lookupLog.push(record);
  if (lookupLog.length > lookupLogSize) lookupLog.shift();
  const started = performance.now();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(lookupTimeout), lookupLimitMs(name));
  });
  try {
    const value = await Promise.race([invokeCommand<LookupName>(name, args), timeout]);
    record.outcome = "success";
    return value;
  } catch (rejection) {
    record.outcome = outcomeOf(rejection);
    throw rejection;
  } finally {
    record.durationMs = Math.max(0, Math.round(performance.now() - started));
    clearTimeout(timer);
  }
}

export function lookupRecords(): LookupRecord[] {
  return lookupLog.map((record) => ({ ...record }));
}

export function clearLookupLog(): void {
  lookupLog.length = 0;
}

// ---- rejections -------------------------------------------------------------

export const unreadableUsageText = en.common.errors.unreadableUsage;

export function toProviderError(rejection: unknown): ProviderError {
  if (rejection === lookupTimeout) return { code: "unavailable", kind: "timed_out", message: lookupTimeout.message };
  if (isRecord(rejection) && typeof rejection.message === "string") {
    const code = rejection.code === "rate_limited" || rejection.code === "sign_in_required" ? rejection.code : "unavailable";
    const kind = coreFailureKinds.find((known) => known === rejection.kind) ?? "other";
    const error: ProviderError = { code, kind, message: rejection.message };
    const last = rejection.lastSnapshot;
    if (isRecord(last) && Array.isArray(last.metrics)) error.lastSnapshot = last as unknown as Snapshot;
    if (typeof rejection.retryAt === "number" && Number.isFinite(rejection.retryAt)) error.retryAt = rejection.retryAt;
    return error;
  }
  const message = typeof rejection === "string" ? rejection : unreadableUsageText;
  let code: ProviderError["code"] = "unavailable";
  if (/limiting requests|rate.limit/i.test(message)) code = "rate_limited";
  else if (/sign.in|subscription|API.key/i.test(message)) code = "sign_in_required";
  // A text carries no kind of its own: the offer follows its code, so that a card never shows the
  // sign-in badge beside a Retry button.
  const kind: FailureKind = code === "sign_in_required" ? "sign_in" : "other";
  return { code, kind, message };
}

export function retryWaitText(retryAt: number, now: number): string {
  const minutes = Math.max(1, Math.ceil((retryAt - now) / 60_000));
  const { duration } = messages().common;
  if (minutes >= 60) return duration.hoursMinutes(formatNumber(Math.floor(minutes / 60)), formatNumber(minutes % 60));
  return duration.minutes(formatNumber(minutes));
}
