// The browser preview's stand-in for the shell's save dialog: the text becomes
// a download. The object address stays valid long enough for slow browsers.
export function downloadText(name: string, type: string, content: string): void {
  const url = URL.createObjectURL(new Blob([content], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// The current UTC day as year-month-day, for download names.
export function utcDay(now: number): string {
  return new Date(now).toISOString().slice(0, 10);
}
