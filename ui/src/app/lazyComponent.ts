import { type ComponentType, lazy } from "react";

// A component that a module exports by name, loaded with that module the first time it renders
// (inside a Suspense boundary).
export function lazyComponent<K extends string, M extends { [name in K]: ComponentType<any> }>(load: () => Promise<M>, name: K) {
  return lazy<M[K]>(async () => ({ default: (await load())[name] }));
}
