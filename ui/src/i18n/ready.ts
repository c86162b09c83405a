import { useSyncExternalStore } from "react";

// Whether a language is applied: the language sync sets it, and whatever must speak in the
// user's language (the notification engine) waits for it.
let ready = false;
const listeners = new Set<() => void>();

export function isLanguageReady(): boolean {
  return ready;
}

export function setLanguageReady(value: boolean): void {
  if (ready === value) return;
  ready = value;
  for (const listener of listeners) listener();
}

export function subscribeLanguageReady(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useLanguageReady(): boolean {
  return useSyncExternalStore(subscribeLanguageReady, isLanguageReady);
}
