import { describe, expect, test } from "vitest";
import { en } from "../../src/i18n/en";
import nativeKeys from "../../src/i18n/nativeKeys.json";
import { bundleExportName, languages } from "../../src/i18n/language";
import { keyCombination } from "../../src/settingsPage/desktop";

// Every leaf of a message tree by its path: "text" for a fixed text, "fn/<arity>" for a function.
function leaves(tree: object, prefix = ""): Map<string, string> {
  const found = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "function") found.set(path, `fn/${value.length}`);
    else if (typeof value === "string") found.set(path, "text");
    else if (value && typeof value === "object") for (const [p, kind] of leaves(value, path)) found.set(p, kind);
    else found.set(path, typeof value);
  }
  return found;
}

const modules = import.meta.glob<Record<string, unknown>>("../../src/i18n/bundles/*.ts", { eager: true });
const bundles = languages
  .filter((language) => language.id !== "en")
  .map((language) => ({ id: language.id, module: modules[`../../src/i18n/bundles/${bundleExportName(language.id)}.ts`] }))
  .filter((bundle) => bundle.module !== undefined);

describe.runIf(bundles.length > 0)("language bundles", () => {
  const english = leaves(en);

  test.each(bundles)("$id has exactly the English leaves, functions with the same parameters", ({ id, module }) => {
    const tree = module![bundleExportName(id)] as object;
    expect(Object.fromEntries(leaves(tree))).toEqual(Object.fromEntries(english));
  });

  test.each(bundles)("$id has no empty text", ({ id, module }) => {
    const tree = module![bundleExportName(id)] as object;
    const empty = [...leaves(tree)].filter(([path, kind]) => {
      if (kind !== "text") return false;
      const value = path.split(".").reduce<any>((node, key) => node[key], tree);
      return value.trim() === "" && path.split(".").reduce<any>((node, key) => node[key], en).trim() !== "";
    });
    expect(empty).toEqual([]);
  });

  // The English texts that the core and the catalog send, collected from their sources; the
  // shared platform table's texts join the maps at load and are not listed.
  test.each(bundles)("$id translates exactly the native texts of the core and the catalog", ({ module }) => {
    const native = module!.native as Record<string, string>;
    const missing = nativeKeys.filter((key) => !Object.hasOwn(native, key));
    const unknown = Object.keys(native).filter((key) => !nativeKeys.includes(key));
    expect({ missing, unknown }).toEqual({ missing: [], unknown: [] });
    expect(Object.entries(native).filter(([, text]) => typeof text !== "string" || text.trim() === "")).toEqual([]);
  });
});

// The desktop writes a key combination compactly ("Ctrl+Shift+T"); the page's own names of the
// shortcut's keys, shown beside the desktop's, are written the same way in every language.
test.each([{ id: "en" as const, module: { [bundleExportName("en")]: en } as Record<string, unknown> }, ...bundles])(
  "$id writes the shortcut's keys the desktop's way",
  ({ id, module }) => {
    const shortcut = (module![bundleExportName(id)] as typeof en).settings.shortcut;
    for (const modifiers of [shortcut.shift, shortcut.alt]) {
      expect(modifiers).toMatch(/^[^\s+]+\+[^\s+]+$/);
      expect(keyCombination(modifiers, "M")).toMatch(/^[^\s+]+\+[^\s+]+\+M$/);
    }
  },
);
