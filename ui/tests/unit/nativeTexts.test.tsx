import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { HistoryBlock } from "../../src/cards/HistoryBlock";
import { en } from "../../src/i18n/en";
import { applyLanguage, loadLanguage } from "../../src/i18n/language";
import nativeKeys from "../../src/i18n/nativeKeys.json";
import { UnpricedModelsList } from "../../src/history/UnpricedModelsList";
import { card, day, history } from "./fixtures";

// The core names records without a model "Unknown model"; real model names are not translated.
const unknownModel = "Unknown model";

describe("a model label from the core", () => {
  beforeAll(async () => {
    await loadLanguage("de", async () => ({
      messages: en,
      // A model that happens to share a native text keeps its own name.
      native: { [unknownModel]: "Unbekanntes Modell", Session: "Sitzung" },
    }));
  });
  afterEach(() => applyLanguage("en", ["en-US"]));

  const recorded = history([day("2025-03-20", 300)], {
    models: [
      { name: unknownModel, totalTokens: 200 },
      { name: "Session", totalTokens: 100 },
    ],
  });
  const block = () =>
    renderToStaticMarkup(<HistoryBlock card={card("claude", [])} history={recorded} timeFormat="24" />);
  const unpriced = () =>
    renderToStaticMarkup(<UnpricedModelsList models={[[unknownModel, 5], ["Session", 3]]} />);

  test("is a native key", () => {
    expect(nativeKeys).toContain(unknownModel);
  });

  test.each([
    ["the card's model list", block],
    ["the unpriced models", unpriced],
  ])("shows translated in %s when the bundle knows it, in English otherwise", (_name, render) => {
    expect(applyLanguage("de", ["de-DE"])).toBe(true);
    const german = render();
    expect(german).toContain("Unbekanntes Modell");
    expect(german).not.toContain(unknownModel);
    expect(german).toContain("Session");
    expect(german).not.toContain("Sitzung");

    expect(applyLanguage("en", ["en-US"])).toBe(true);
    expect(render()).toContain(unknownModel);
  });
});
