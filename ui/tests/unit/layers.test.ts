import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test } from "vitest";

const src = fileURLToPath(new URL("../../src/", import.meta.url));
const modules = readdirSync(src, { recursive: true, encoding: "utf8" }).filter(
  (file) => /\.tsx?$/.test(file) && !file.endsWith(".d.ts"),
);
const source = (file: string) => readFileSync(join(src, file), "utf8");

// Every relative import between the page's modules, as paths below src/.
function imports(): Array<[string, string]> {
  const known = new Set(modules);
  const edges: Array<[string, string]> = [];
  for (const file of modules) {
    for (const [, path] of source(file).matchAll(/^(?:import|export)\b[^;]*?\bfrom\s+"(\.[^"]+)"/gm)) {
      const base = relative(src, resolve(src, dirname(file), path));
      const target = [base, `${base}.ts`, `${base}.tsx`].find((candidate) => known.has(candidate));
      if (target) edges.push([file, target]);
    }
  }
  return edges;
}

// One cycle of the graph as the path around it, or none.
function findCycle(edges: ReadonlyArray<readonly [string, string]>): string[] | undefined {
  const next = new Map<string, string[]>();
  for (const [from, to] of edges) next.set(from, [...(next.get(from) ?? []), to]);
  const done = new Set<string>();
  const visit = (node: string, path: string[]): string[] | undefined => {
    if (path.includes(node)) return [...path.slice(path.indexOf(node)), node];
    if (done.has(node)) return undefined;
    for (const to of next.get(node) ?? []) {
      const cycle = visit(to, [...path, node]);
      if (cycle) return cycle;
    }
    done.add(node);
    return undefined;
  };
  for (const node of next.keys()) {
    const cycle = visit(node, []);
    if (cycle) return cycle;
  }
  return undefined;
}

test("no module imports itself through others, and the feature folders depend one way only", () => {
  const edges = imports();
  expect(edges.length).toBeGreaterThan(100);
  expect(findCycle(edges)).toBeUndefined();
  const folder = (file: string) => file.split("/")[0];
  const folderEdges = edges.map(([from, to]) => [folder(from), folder(to)] as const).filter(([from, to]) => from !== to);
  expect(findCycle(folderEdges)).toBeUndefined();
});

test("only the bridge talks to the shell's message handler", () => {
  const talking = modules.filter((file) => source(file).includes("messageHandlers"));
  expect(talking).toEqual(["bridge/bridge.ts"]);
});
