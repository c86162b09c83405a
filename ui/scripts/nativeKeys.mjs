// Collects the English texts that the native core and the catalog send to the page, the keys of
// every language bundle's `native` map:
//   - every text the C++ sources mark with page_text("...") (see src/support/page_text.h),
//   - the catalog's descriptions, credential labels and scope labels,
// less the texts of the shared platform table, which every bundle gets from that table.
// Run `node scripts/nativeKeys.mjs --write` in ui/ to rewrite src/i18n/nativeKeys.json.
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const uiDir = fileURLToPath(new URL("..", import.meta.url));
export const repoDir = join(uiDir, "..");
export const nativeKeysFile = join(uiDir, "src/i18n/nativeKeys.json");

function* sourceFiles(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* sourceFiles(path);
    else if (/\.(cpp|h)$/.test(entry.name)) yield path;
  }
}

const simpleEscapes = { n: 10, t: 9, r: 13, v: 11, f: 12, 0: 0, '"': 34, "'": 39, "\\": 92, "?": 63 };

// The bytes of a C++ string literal's body, decoded as UTF-8.
export function decodeLiteral(body) {
  const bytes = [];
  const encoder = new TextEncoder();
  for (let i = 0; i < body.length; ) {
    if (body[i] !== "\\") {
      const codePoint = body.codePointAt(i);
      const char = String.fromCodePoint(codePoint);
      bytes.push(...encoder.encode(char));
      i += char.length;
      continue;
    }
    const kind = body[i + 1];
    if (kind === "x") {
      const hex = /^[0-9A-Fa-f]+/.exec(body.slice(i + 2))[0];
      bytes.push(parseInt(hex, 16));
      i += 2 + hex.length;
    } else if (kind === "u" || kind === "U") {
      const length = kind === "u" ? 4 : 8;
      bytes.push(...encoder.encode(String.fromCodePoint(parseInt(body.slice(i + 2, i + 2 + length), 16))));
      i += 2 + length;
    } else if (kind in simpleEscapes) {
      bytes.push(simpleEscapes[kind]);
      i += 2;
    } else {
      throw new Error(`Unsupported escape \\${kind} in "${body}"`);
    }
  }
  return new TextDecoder("utf-8", { fatal: true }).decode(new Uint8Array(bytes));
}

// The texts marked in one source: page_text( followed by one or more adjacent string literals
// (clang-format may split a long one over lines) and the closing parenthesis. A mark that holds
// anything else is an error, so that no marked text is silently missed.
export function markedTexts(source, name = "source") {
  const texts = [];
  const mark = /\bpage_text\(/g;
  for (let match; (match = mark.exec(source)); ) {
    // Skip the mark's own declaration and mentions in comments.
    const lineStart = source.slice(source.lastIndexOf("\n", match.index) + 1, match.index);
    if (/^\s*template\b/.test(lineStart) || lineStart.includes("//")) continue;
    const rest = source.slice(match.index + match[0].length);
    const call = /^\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)\)/.exec(rest);
    if (!call) {
      const line = source.slice(0, match.index).split("\n").length;
      throw new Error(`${name}:${line}: page_text( must hold string literals only`);
    }
    const pieces = [...call[1].matchAll(/"((?:[^"\\\n]|\\.)*)"/g)].map((piece) => decodeLiteral(piece[1]));
    texts.push(pieces.join(""));
  }
  return texts;
}

export function coreTexts(dir = join(repoDir, "src")) {
  const texts = new Map();
  for (const path of sourceFiles(dir)) {
    const name = relative(repoDir, path);
    for (const text of markedTexts(readFileSync(path, "utf8"), name)) {
      if (!texts.has(text)) texts.set(text, name);
    }
  }
  return texts;
}

function readJson(path) {
  return JSON.parse(readFileSync(join(repoDir, path), "utf8"));
}

export function catalogTexts() {
  const entries = readJson("src/providers/catalog/provider_catalog.json");
  const pick = (value) => [...new Set(entries.map(value).filter((text) => typeof text === "string"))];
  return {
    descriptions: pick((entry) => entry.description),
    credentialLabels: pick((entry) => entry.credentialLabel),
    scopeLabels: pick((entry) => entry.credentialScope?.label),
  };
}

export function platformTexts() {
  return new Set(Object.values(readJson("src/support/platform_texts.json")).map((entry) => entry.en));
}

// The sorted English keys of every bundle's native map.
export function collectNativeKeys() {
  const catalog = catalogTexts();
  const platform = platformTexts();
  const all = new Set([
    ...coreTexts().keys(),
    ...catalog.descriptions,
    ...catalog.credentialLabels,
    ...catalog.scopeLabels,
  ]);
  return [...all].filter((text) => !platform.has(text)).sort();
}

export const formatNativeKeys = (keys) => `${JSON.stringify(keys, null, 2)}\n`;

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const keys = collectNativeKeys();
  if (process.argv.includes("--write")) {
    writeFileSync(nativeKeysFile, formatNativeKeys(keys));
    console.log(`${keys.length} native keys written to ${relative(uiDir, nativeKeysFile)}`);
  } else {
    process.stdout.write(formatNativeKeys(keys));
  }
}
