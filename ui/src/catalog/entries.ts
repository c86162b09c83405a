// The page's copy of the additional-provider catalog is the core's own catalog file, so the two
// can never disagree on ids, names, states, sources or request hosts. The page reads the keys
// below; the core ignores the ones only the page uses (readingKind, credentialLabel,
// description, docs, the scope's label).
import document from "../../../src/providers/catalog/provider_catalog.json";

export type ReadingKind = "quota" | "amount" | "history" | "unavailable";

export interface CatalogEntry {
  id: string;
  name: string;
  state: "ready" | "research";
  source: "api" | "local" | "cli";
  readingKind: ReadingKind;
  dashboard: string;
  credentialLabel: string;
  credentialScope?: { field: string; label: string };
  description: string;
  docs: string;
  requests: ReadonlyArray<{ url: string }>;
}

export const catalogEntries: readonly CatalogEntry[] = document as unknown as CatalogEntry[];
