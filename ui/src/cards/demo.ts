import type { CoreProviderId, UsageHistory } from "../bridge/types";
import { type CoreCard, coreProviderColors, coreProviderNames } from "../readings/types";
import type { Settings } from "../settings/settings";

// Sample data shown only in demo mode (the browser preview): fourteen days of
// spending per provider, the last day being today's.
export const demoDailyCosts: Record<CoreProviderId, number[]> = {
  claude: [3.12, 5.48, 2.91, 4.05, 6.37, 1.84, 2.2, 4.71, 5.02, 3.66, 2.48, 5.93, 3.87, 4.26],
  codex: [2.05, 1.62, 3.38, 2.74, 0.96, 2.41, 3.9, 1.77, 2.63, 3.05, 1.48, 2.86, 2.12, 3.14],
  cursor: [0.84, 1.21, 0.62, 1.45, 0.97, 0.55, 1.12, 1.38, 0.74, 0.9, 1.26, 0.68, 1.17, 1.02],
};

const hour = 3_600_000;

export type CostRange = "Today" | "Yesterday" | "30 Days";

// A sample provider's spending over a cost range: today's amount, the day
// before, or the last 30 of the fourteen amounts repeated three times.
export function demoRangeCost(id: CoreProviderId, range: CostRange): number {
  const costs = demoDailyCosts[id];
  if (range === "Today") return costs[costs.length - 1];
  if (range === "Yesterday") return costs[costs.length - 2];
  return [...costs, ...costs, ...costs].slice(-30).reduce((sum, cost) => sum + cost, 0);
}

function localDay(ms: number): string {
  const date = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function demoHistory(now: number): UsageHistory {
  const today = new Date(now);
  const days = demoDailyCosts.claude.map((cost, index) => {
    const date = localDay(new Date(today.getFullYear(), today.getMonth(), today.getDate() - 13 + index).getTime());
    const totalTokens = Math.round(cost * 240_000);
    const inputTokens = Math.round(0.9 * totalTokens);
    return {
      date,
      inputTokens,
      cachedInputTokens: Math.round(0.7 * totalTokens),
      cacheWriteTokens: 0,
      outputTokens: totalTokens - inputTokens,
      totalTokens,
      unpricedTokens: 0,
      estimatedCostUsd: cost,
      unpricedModels: {},
    };
  });
  const total = days.reduce((sum, day) => sum + day.totalTokens, 0);
  return {
    periodDays: 14,
    available: true,
    partial: false,
    recordCount: 14,
    scannedAt: now,
    today: days[13].date,
    coverageStart: days[0].date,
    days,
    models: [
      { name: "Sample model A", totalTokens: Math.round(total * 0.7) },
      { name: "Sample model B", totalTokens: Math.round(total * 0.3) },
    ],
  };
}

function demoCard(id: CoreProviderId, now: number): CoreCard {
  const base = {
    id,
    name: coreProviderNames[id],
    color: coreProviderColors[id],
    initials: "",
    spendToday: demoDailyCosts[id][13],
    fetchedAt: now,
    cached: false,
    tokenOnly: false,
    connectionKey: id,
    quotaLoading: false,
    historyLoading: false,
  };
  if (id === "claude") {
    return { ...base, plan: "Local history", metrics: [], historyOnly: true, history: demoHistory(now) };
  }
  if (id === "codex") {
    return {
      ...base,
      plan: "Pro",
      historyOnly: false,
      quotaState: "live",
      metrics: [
        { label: "Session", usedPercent: 22, resetAt: now + 3.65 * hour, periodMinutes: 300 },
        { label: "Weekly", usedPercent: 47, resetAt: now + 102 * hour, periodMinutes: 10_080 },
      ],
    };
  }
  return {
    ...base,
    plan: "Pro",
    historyOnly: false,
    quotaState: "live",
    metrics: [{ label: "Monthly", usedPercent: 76, resetAt: now + 264 * hour }],
  };
}

export function demoCards(now: number, settings?: Pick<Settings, "enabled">): CoreCard[] {
  const enabled = settings?.enabled ?? ["claude", "codex", "cursor"];
  return enabled.map((id) => demoCard(id, now));
}
