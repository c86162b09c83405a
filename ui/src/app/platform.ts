import { hasDesktopBridge } from "../bridge/bridge";

export type HostPlatform = "macos" | "windows" | "linux";

// The desktop host the page runs in, or none in a plain browser (the preview).
export function hostPlatform(): HostPlatform | undefined {
  if (!hasDesktopBridge()) return undefined;
  const agent = navigator.userAgent;
  if (agent.includes("Windows")) return "windows";
  if (agent.includes("Macintosh")) return "macos";
  return "linux";
}

// Inside Tessaline on Linux the page sizes the panel to its content, listens for
// the wake event and sends the full menu-bar summary, as on macOS.
export function sizesPanelAndWakes(): boolean {
  const platform = hostPlatform();
  return platform === "macos" || platform === "linux";
}

export function markPlatform(root: HTMLElement): void {
  const platform = hostPlatform();
  if (platform) root.classList.add(`native-${platform}`);
}
