// Builds the component notices shipped with the page: every package that the
// production bundle can contain (the "dependencies" of package.json and theirs),
// with its version, licence, source link and the licence text it ships.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

const licenceFiles = /^(licen[cs]e|copying|notice)(\.(md|txt))?$/i;

function readPackage(dir) {
  return JSON.parse(readFileSync(join(dir, "package.json"), "utf8"));
}

function sourceLink(pkg) {
  const repo = typeof pkg.repository === "string" ? pkg.repository : pkg.repository?.url;
  const link = repo ?? pkg.homepage ?? "";
  return link.replace(/^git\+/, "").replace(/\.git$/, "").replace(/^git:\/\//, "https://");
}

export function shippedPackages(uiDir) {
  const seen = new Map();
  const queue = Object.keys(readPackage(uiDir).dependencies ?? {});
  while (queue.length > 0) {
    const name = queue.shift();
    if (seen.has(name)) continue;
    const dir = join(uiDir, "node_modules", name);
    if (!existsSync(join(dir, "package.json"))) throw new Error(`Package ${name} is not installed; run npm ci in ui/.`);
    const pkg = readPackage(dir);
    seen.set(name, { dir, pkg });
    queue.push(...Object.keys(pkg.dependencies ?? {}));
  }
  return [...seen.values()].sort((a, b) => a.pkg.name.localeCompare(b.pkg.name, "en"));
}

export function buildNotices(uiDir) {
  const sections = shippedPackages(uiDir).map(({ dir, pkg }) => {
    const texts = readdirSync(dir)
      .filter((file) => licenceFiles.test(file))
      .sort()
      .map((file) => readFileSync(join(dir, file), "utf8").trim());
    const header = [
      `${pkg.name} ${pkg.version}`,
      `License: ${pkg.license ?? "see the text below"}`,
      `Source: ${sourceLink(pkg) || "not stated by the package"}`,
    ].join("\n");
    const body = texts.length > 0 ? texts.join("\n\n") : "The package ships no separate licence file.";
    return `${header}\n\n${body}\n`;
  });
  const intro =
    "Third-party components of the Tessaline panel\n\n" +
    "The panel's page includes the following open-source components. Each is listed with its version,\n" +
    "its licence, the address of its source code and the licence text it is distributed with.\n";
  return [intro, ...sections].join(`\n${"=".repeat(72)}\n\n`);
}
