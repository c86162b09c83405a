import type { Theme } from "../settings/settings";

const darkQuery = () => window.matchMedia?.("(prefers-color-scheme: dark)");

export function resolvedTheme(theme: Theme): "dark" | "light" {
  if (theme !== "system") return theme;
  return darkQuery()?.matches ? "dark" : "light";
}

export function applyTheme(theme: Theme): void {
  document.documentElement.dataset.theme = resolvedTheme(theme);
}

// Follows the system colour scheme while the theme setting is "system".
export function followTheme(theme: Theme): () => void {
  applyTheme(theme);
  const query = darkQuery();
  if (theme !== "system" || !query) return () => {};
  const onChange = () => applyTheme(theme);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}
