// Marks of the additional providers: our own plain shapes, one per catalog id, never a
// provider's artwork. The id picks the shape and the hue so that neighbours look different.
const shapes = [
  (fill: string) => `<circle cx="12" cy="12" r="9" fill="${fill}"/>`,
  (fill: string) => `<rect x="4" y="4" width="16" height="16" rx="4" fill="${fill}"/>`,
  (fill: string) => `<path d="M12 3 21 12 12 21 3 12z" fill="${fill}"/>`,
  (fill: string) => `<path d="M12 3 20.5 8v8L12 21l-8.5-5V8z" fill="${fill}"/>`,
];

function hash(text: string): number {
  let value = 0;
  for (const char of text) value = (value * 31 + char.charCodeAt(0)) >>> 0;
  return value;
}

export function catalogMarkSource(id: string): string {
  const value = hash(id);
  const fill = `hsl(${value % 360} 45% 52%)`;
  const letter = (id[0] ?? "?").toUpperCase();
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">${shapes[value % shapes.length](fill)}` +
    `<text x="12" y="16" font-family="sans-serif" font-size="11" font-weight="700" text-anchor="middle" fill="#fff">${letter}</text></svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

export function CatalogMark({ id, size = 18 }: { id: string; size?: number }) {
  return <img className="additional-logo" src={catalogMarkSource(id)} alt="" aria-hidden="true" width={size} height={size} draggable={false} />;
}
