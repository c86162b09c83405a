import { type CatalogEntry, catalogEntries } from "./entries";

export type { CatalogEntry };

export const providerCatalog: readonly CatalogEntry[] = catalogEntries;

const byId = new Map(providerCatalog.map((entry) => [entry.id, entry]));

export function findCatalogEntry(id: string): CatalogEntry | undefined {
  return byId.get(id);
}

export function isQuotaProvider(id: string): boolean {
  return findCatalogEntry(id)?.readingKind === "quota";
}

// Usage alerts and the low-allowance list use only these.
export function isAlertableQuotaProvider(id: string): boolean {
  const entry = findCatalogEntry(id);
  return entry?.readingKind === "quota" && entry.source !== "local";
}

// The menu bar and the multi-provider items use only these.
export function hasReadings(id: string): boolean {
  const kind = findCatalogEntry(id)?.readingKind;
  return kind === "quota" || kind === "amount";
}

export const catalogOrder: readonly string[] = [...providerCatalog]
  .sort((a, b) => a.name.localeCompare(b.name))
  .map((entry) => entry.id);

export function orderAdditional<T extends { id: string }>(entries: readonly T[], order: readonly string[]): T[] {
  const full = [...order, ...catalogOrder.filter((id) => !order.includes(id))];
  const position = (id: string) => {
    const index = full.indexOf(id);
    return index === -1 ? full.length : index;
  };
  return entries
    .map((entry, index) => ({ entry, index }))
    .sort((a, b) => position(a.entry.id) - position(b.entry.id) || a.index - b.index)
    .map(({ entry }) => entry);
}

export function moveInOrder(list: readonly string[], from: string, to: string): string[] {
  const fromIndex = list.indexOf(from);
  const toIndex = list.indexOf(to);
  if (fromIndex === -1 || toIndex === -1 || from === to) return [...list];
  const moved = list.filter((id) => id !== from);
  moved.splice(toIndex, 0, from);
  return moved;
}

// The distinct hosts an entry's requests go to, in request order.
export function requestHosts(entry: Pick<CatalogEntry, "requests">): string[] {
  return [...new Set(entry.requests.map((request) => new URL(request.url).hostname))];
}
