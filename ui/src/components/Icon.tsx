import { Activity, Info, Link, Settings, type LucideIcon } from "lucide-react";

const icons: Record<string, LucideIcon> = { activity: Activity, link: Link, info: Info, settings: Settings };

// Rail icons; the active entry shows the filled variant.
export function Icon({ name, filled = false, size = 18 }: { name: keyof typeof icons; filled?: boolean; size?: number }) {
  const Glyph = icons[name];
  return (
    <Glyph
      className={`icon icon-${name}${filled ? " is-filled" : ""}`}
      size={size}
      aria-hidden="true"
      fill={filled ? "currentColor" : "none"}
      fillOpacity={filled ? 0.25 : undefined}
    />
  );
}
