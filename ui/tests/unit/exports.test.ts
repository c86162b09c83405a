import { describe, expect, test } from "vitest";
import { buildUsageCsv, buildUsageJson, csvField, csvHeader } from "../../src/exports/usageExport";
import { card, day, history, metric, T0 } from "./fixtures";

const header = `\uFEFF${csvHeader.map((name) => `"${name}"`).join(",")}\r\n`;

describe("csvField", () => {
  test.each([
    ["=SUM(A1)", `"'=SUM(A1)"`],
    [" +1", `"' +1"`],
    ["-2", `"'-2"`],
    ["@x", `"'@x"`],
    [-5, `"'-5"`],
    ["\tx", `"'\tx"`],
    ["\nx", `"'\nx"`],
    ['a"b', `"a""b"`],
    ["a=b", `"a=b"`],
    [1.5, `"1.5"`],
    [true, `"true"`],
    [null, `""`],
    [undefined, `""`],
  ])("%j", (value, expected) => {
    expect(csvField(value)).toBe(expected);
  });
});

describe("CSV", () => {
  test("a file without histories is the mark, the header and one line end", () => {
    expect(buildUsageCsv([card("cursor", [])], false)).toBe(header);
  });

  test("days before the recorded start are unrecorded, never zero; unpriced days have no value", () => {
    const h = history(
      [
        day("2025-03-18", 10, 0.01),
        day("2025-03-19", 40, 0, { unpricedTokens: 40 }),
        day("2025-03-20", 30, 0.02, { unpricedTokens: undefined }),
      ],
      { coverageStart: "2025-03-19", partial: true },
    );
    const text = buildUsageCsv([card("codex", [], { history: h, accountLabel: "=cmd" })], true);
    const scope = `"Selected local profile on this device; not account-wide billing"`;
    expect(text).toBe(
      header +
        `"demo","codex","'=cmd","2025-03-18","false","","","","","","","","true",${scope}\r\n` +
        `"demo","codex","'=cmd","2025-03-19","true","40","0","0","0","40","40","","true",${scope}\r\n` +
        `"demo","codex","'=cmd","2025-03-20","true","30","0","0","0","30","0","0.02","true",${scope}\r\n`,
    );
  });
});

describe("JSON", () => {
  const h = history([day("2025-03-19", 10, 0.01), day("2025-03-20", 5, 0, { unpricedTokens: 5 })], { coverageStart: "2025-03-20" });

  test("keeps the key order and writes unrecorded days in their own form", () => {
    const text = buildUsageJson([card("claude", [], { history: h, historyOnly: true })], false, T0);
    const file = JSON.parse(text);
    expect(Object.keys(file)).toEqual(["formatVersion", "appVersion", "exportedAt", "mode", "scope", "notes", "providers"]);
    expect(file).toMatchObject({ formatVersion: 2, appVersion: "0.1.5", exportedAt: "2026-03-10T09:00:00.000Z", mode: "live" });
    const [entry] = file.providers;
    expect(Object.keys(entry)).toEqual(["provider", "account", "quotas", "fetchedAt", "cached", "quotaState", "retryAt", "metrics", "history"]);
    expect(entry).toMatchObject({ provider: "claude", account: "Default local profile", quotas: "none" });
    expect(entry.history.days[0]).toEqual({
      date: "2025-03-19",
      recorded: false,
      inputTokens: null,
      cachedInputTokens: null,
      cacheWriteTokens: null,
      outputTokens: null,
      totalTokens: null,
      estimatedCostUsd: null,
      unpricedTokens: null,
    });
    expect(JSON.stringify(Object.keys(entry.history.days[0]))).toBe(
      JSON.stringify(["date", "recorded", "inputTokens", "cachedInputTokens", "cacheWriteTokens", "outputTokens", "totalTokens", "estimatedCostUsd", "unpricedTokens"]),
    );
    expect(Object.keys(entry.history.days[1]).at(-1)).toBe("recorded");
    expect(entry.history.days[1]).toMatchObject({ recorded: true, totalTokens: 5, estimatedCostUsd: null });
    expect(text.startsWith('{\n  "formatVersion": 2,')).toBe(true);
    expect(text.endsWith("}")).toBe(true);
  });

  test("a history without a start field gains it last, as the first day", () => {
    const { coverageStart: _, ...bare } = h;
    const entry = JSON.parse(buildUsageJson([card("codex", [], { history: bare })], false, T0)).providers[0];
    expect(Object.keys(entry.history).at(-1)).toBe("coverageStart");
    expect(entry.history.coverageStart).toBe("2025-03-19");
  });

  test("Cursor is unofficial, without history, with its note and every metric", () => {
    const metrics = [metric("Monthly", 40, T0 - 1)];
    const entry = JSON.parse(buildUsageJson([card("cursor", metrics, { cached: true })], true, T0)).providers[0];
    expect(entry).toMatchObject({ quotas: "unofficial", history: null, cached: true, metrics });
    expect(entry.historyNote).toBe("Cursor token history is not recorded locally. Only the monthly allowance is available.");
  });
});
