import { describe, expect, test } from "vitest";
import { catalogOrder, findCatalogEntry, providerCatalog, requestHosts } from "../../src/catalog/catalog";

describe("provider catalog", () => {
  test("every entry carries what the page shows about it", () => {
    for (const entry of providerCatalog) {
      expect(["quota", "amount", "history", "unavailable"], entry.id).toContain(entry.readingKind);
      expect(entry.description.trim().length, entry.id).toBeGreaterThan(0);
      expect(entry.credentialLabel.trim().length, entry.id).toBeGreaterThan(0);
      expect(new URL(entry.docs).protocol, entry.id).toBe("https:");
      if (entry.credentialScope) expect(entry.credentialScope.label.length, entry.id).toBeGreaterThan(0);
      // Web requests are made only for API sources.
      if (entry.source !== "api") expect(entry.requests, entry.id).toEqual([]);
    }
    const kinds = providerCatalog.map((entry) => `${entry.readingKind}/${entry.source}`);
    const count = (kind: string) => kinds.filter((k) => k === kind).length;
    expect([count("quota/api"), count("amount/api"), count("quota/local"), count("quota/cli"), count("history/local"), count("unavailable/api")])
      .toEqual([27, 6, 2, 2, 5, 2]);
  });

  test("names are the core's", () => {
    expect(findCatalogEntry("muse")?.name).toBe("Meta Muse");
    expect(findCatalogEntry("opencode")?.name).toBe("OpenCode Go / Go Plus");
    expect(catalogOrder[0]).toBe("alibaba");
    expect(catalogOrder.at(-1)).toBe("zed");
  });

  test.each([
    ["deepseek", ["api.deepseek.com"]],
    ["openrouter", ["openrouter.ai"]],
    ["factory", ["api.factory.ai"]],
    ["fireworks", ["api.fireworks.ai"]],
    ["kiro", []],
  ])("the hosts of %s", (id, hosts) => {
    expect(requestHosts(findCatalogEntry(id)!)).toEqual(hosts);
  });
});
