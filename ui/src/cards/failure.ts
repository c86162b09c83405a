import { retryWaitText } from "../bridge/bridge";
import { messages, translateNative } from "../i18n/language";
import type { CoreCard } from "../readings/types";

// What a card without usable windows says about its failed read, and the one action it offers:
// the same on the overview and on the provider's page.
export interface QuotaFailure {
  text: string;
  action: "connect" | "retry" | "waiting" | "none";
}

// The core's texts for a command-line tool that is not installed ("Install the official … CLI …").
const cliMissing = /^Install the official .*CLI\b/;

export function quotaFailure(
  card: Pick<CoreCard, "id" | "name" | "quotaState" | "quotaLoading" | "retryAt">,
  error: string | undefined,
  now: number,
): QuotaFailure {
  const q = messages().provider.quota;
  if (card.quotaState === "rate_limited") {
    const waiting = typeof card.retryAt === "number" && card.retryAt > now;
    return waiting ? { text: q.paused(retryWaitText(card.retryAt!, now)), action: "waiting" } : { text: q.requestsLimited, action: "retry" };
  }
  if (card.quotaLoading) return { text: q.readingLimits, action: "none" };
  // Signing in again cannot help while the tool itself is missing; say how to get it.
  if (error && cliMissing.test(error)) {
    return { text: card.id === "codex" ? q.codexCliMissing : (translateNative(error) ?? error), action: "retry" };
  }
  if (!error || /sign.in|subscription|API.key|official.*CLI/i.test(error)) return { text: q.renew(card.name), action: "connect" };
  if (error.includes("lookup took too long")) return { text: q.tooLong, action: "retry" };
  return { text: translateNative(error) ?? error, action: "retry" };
}
