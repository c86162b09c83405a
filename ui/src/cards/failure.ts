import { retryWaitText } from "../bridge/bridge";
import { messages, translateNative } from "../i18n/language";
import type { CoreCard } from "../readings/types";

// What a card without usable windows says about its failed read, and the one action it offers:
// the same on the overview and on the provider's page.
export interface QuotaFailure {
  text: string;
  action: "connect" | "retry" | "waiting" | "none";
}

// The action follows the read's state and the failure's kind; `error` is only the text shown.
export function quotaFailure(
  card: Pick<CoreCard, "id" | "name" | "quotaState" | "quotaLoading" | "retryAt" | "failureKind">,
  error: string | undefined,
  now: number,
): QuotaFailure {
  const q = messages().provider.quota;
  if (card.quotaState === "rate_limited") {
    const waiting = typeof card.retryAt === "number" && card.retryAt > now;
    return waiting ? { text: q.paused(retryWaitText(card.retryAt!, now)), action: "waiting" } : { text: q.requestsLimited, action: "retry" };
  }
  if (card.quotaLoading) return { text: q.readingLimits, action: "none" };
  if (!error) return { text: q.renew(card.name), action: "connect" };
  switch (card.failureKind) {
    // Signing in again cannot help while the tool itself is missing; say how to get it.
    case "cli_missing":
      return { text: card.id === "codex" ? q.codexCliMissing : (translateNative(error) ?? error), action: "retry" };
    case "sign_in":
      return { text: q.renew(card.name), action: "connect" };
    case "timed_out":
      return { text: q.tooLong, action: "retry" };
    default:
      return { text: translateNative(error) ?? error, action: "retry" };
  }
}
