import type { CoreProviderId } from "../bridge/types";

// Simple stand-in marks for the built-in providers, drawn as inline SVG images
// with a light and (for Codex and Cursor) a dark variant.
const marks: Record<CoreProviderId, { light: string; dark?: string }> = {
  claude: {
    light:
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><g stroke="#d97757" stroke-width="2.4" stroke-linecap="round"><path d="M12 3v18M3 12h18M5.6 5.6l12.8 12.8M18.4 5.6 5.6 18.4"/></g></svg>',
  },
  codex: {
    light:
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="none" stroke="#19191c" stroke-width="2"/><path d="M8 9l3 3-3 3M13 15h4" fill="none" stroke="#19191c" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>',
    dark:
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="none" stroke="#f2f2f4" stroke-width="2"/><path d="M8 9l3 3-3 3M13 15h4" fill="none" stroke="#f2f2f4" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>',
  },
  cursor: {
    light:
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 2 21 7v10l-9 5-9-5V7z" fill="#19191c"/><path d="M12 12 21 7M12 12v10M12 12 3 7" stroke="#f5f5f6" stroke-width="1.2"/></svg>',
    dark:
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 2 21 7v10l-9 5-9-5V7z" fill="#f2f2f4"/><path d="M12 12 21 7M12 12v10M12 12 3 7" stroke="#222225" stroke-width="1.2"/></svg>',
  },
};

const dataUrl = (svg: string) => `data:image/svg+xml,${encodeURIComponent(svg)}`;

export function ProviderLogo({ id, size }: { id: CoreProviderId; size?: number }) {
  const mark = marks[id];
  const variants: Array<["light" | "dark", string]> = mark.dark ? [["light", mark.light], ["dark", mark.dark]] : [["light", mark.light]];
  return (
    <>
      {variants.map(([variant, svg]) => (
        <img
          key={variant}
          className="provider-brand"
          data-provider={id}
          data-variant={variant}
          data-single={mark.dark ? undefined : "true"}
          src={dataUrl(svg)}
          alt=""
          aria-hidden="true"
          draggable={false}
          {...(size ? { width: size, height: size } : {})}
        />
      ))}
    </>
  );
}
