// Writes the Debian copyright file of the Tessaline package (machine-readable format 1.0):
// Tessaline's own terms, the root certificates compiled into the executable, then every package
// of the page bundled into it (see notices.mjs) with its copyright lines and its licence text.
//   node debian-copyright.mjs <ui folder> <upstream contact> <source address> <file to write>
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { shippedPackages } from "./notices.mjs";

const licenceFiles = /^(licen[cs]e|copying)(\.(md|txt))?$/i;

// A field's continuation lines: each indented by one space, an empty line as " .".
function continuation(text) {
  return text
    .trim()
    .split("\n")
    .map((line) => (line.trim() === "" ? " ." : ` ${line.trimEnd()}`))
    .join("\n");
}

function copyrightLines(text, pkg) {
  const lines = text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => /^copyright\s*(\(c\)|©|\d)/i.test(line))
    .map((line) => line.replace(/^copyright\s*(\(c\)|©)?\s*/i, "").trim())
    .filter((line) => line !== "");
  if (lines.length > 0) return [...new Set(lines)];
  const author = typeof pkg.author === "string" ? pkg.author : pkg.author?.name;
  return [author ?? `the authors of ${pkg.name}`];
}

export function debianCopyright(uiDir, contact, source) {
  const paragraphs = [
    [
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
      "Upstream-Name: Tessaline",
      `Upstream-Contact: ${contact}`,
      `Source: ${source}`,
    ].join("\n"),
    ["Files: *", "Copyright: Tessaline developers", "License: Tessaline", " Free for personal use."].join("\n"),
    [
      "Files: src/embedded_roots.cpp",
      "Copyright: Mozilla Contributors",
      "Comment: Mozilla's root-certificate list as Debian's ca-certificates ships it,",
      " compiled into the executable.",
      "License: MPL-2.0",
      " On Debian systems the full text of the Mozilla Public License 2.0 can be",
      " found in /usr/share/common-licenses/MPL-2.0.",
    ].join("\n"),
  ];
  for (const { dir, pkg } of shippedPackages(uiDir)) {
    const files = readdirSync(dir).filter((file) => licenceFiles.test(file)).sort();
    if (files.length === 0) throw new Error(`Package ${pkg.name} ships no licence text.`);
    const text = files.map((file) => readFileSync(join(dir, file), "utf8").trim()).join("\n\n");
    const [first, ...rest] = copyrightLines(text, pkg);
    paragraphs.push(
      [
        `Files: ui/node_modules/${pkg.name}/*`,
        `Copyright: ${first}`,
        ...rest.map((line) => `           ${line}`),
        `License: ${pkg.license}`,
        continuation(text),
      ].join("\n"),
    );
  }
  return `${paragraphs.join("\n\n")}\n`;
}

const [uiDir, contact, source, out] = process.argv.slice(2);
writeFileSync(out, debianCopyright(uiDir, contact, source));
