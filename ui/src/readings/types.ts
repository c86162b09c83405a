// The records the page builds from what its readers return.
import type { AdditionalSnapshot, CoreProviderId, ErrorCode, FailureKind, Snapshot, UsageHistory } from "../bridge/types";

export type QuotaState = "live" | ErrorCode;

// One card's data: a snapshot (or a placeholder) with what the page adds.
export interface CoreCard extends Snapshot {
  cached: boolean;
  historyOnly: boolean;
  tokenOnly: boolean;
  connectionKey: string;
  accountLabel?: string;
  quotaState?: QuotaState;
  // What the failed limits read asks of the user, when the read failed.
  failureKind?: FailureKind;
  quotaLoading: boolean;
  retryAt?: number;
  history?: UsageHistory;
  historyLoading: boolean;
}

export const coreProviderNames: Record<CoreProviderId, string> = { claude: "Claude", codex: "Codex", cursor: "Cursor" };
export const coreProviderColors: Record<CoreProviderId, string> = { claude: "#515157", codex: "#85858c", cursor: "#b8b8bf" };

// The state of one additional provider's reader, as the page shows it.
export interface AdditionalResult {
  id: string;
  label: string;
  snapshot?: AdditionalSnapshot;
  loading: boolean;
  error?: string;
  retryAt?: number;
  attemptedAt?: number;
  lastSuccessAt?: number;
  nextRefreshAt?: number;
}
