import { currentLocale } from "./locale";

export type TimeFormat = "auto" | "12" | "24";
type PluralForms = Partial<Record<Intl.LDMLPluralRule, string>> & { other: string };

const pluralRules = new Map<string, Intl.PluralRules>();

// Picks the form of a count by the plural rules of the formatting locale; a
// category the forms do not name falls back to "other".
export function plural(count: number, forms: PluralForms): string {
  const locale = currentLocale();
  let rules = pluralRules.get(locale);
  if (!rules) {
    rules = new Intl.PluralRules(locale);
    pluralRules.set(locale, rules);
  }
  return forms[rules.select(count)] ?? forms.other;
}

export function formatNumber(n: number, options?: Intl.NumberFormatOptions): string {
  return new Intl.NumberFormat(currentLocale(), options).format(n);
}

export function formatCompact(n: number): string {
  return formatNumber(n, { notation: "compact", maximumFractionDigits: 1 });
}

// Without the percent sign: the messages add it. The two ends are marked so that
// a sliver never reads as nothing and an almost full window never reads as full.
export function formatPercent(p: number): string {
  if (p > 0 && p < 0.1) return `<${formatNumber(0.1)}`;
  if (p > 99.9 && p < 100) return `>${formatNumber(99.9)}`;
  return formatNumber(p, { maximumFractionDigits: 1 });
}

// Text read left to right (a currency code, a path) inside right-to-left text.
export const isolate = (text: string) => `\u2066${text}\u2069`;

export function formatCurrency(amount: number, code = "USD", options?: Intl.NumberFormatOptions): string {
  const format = new Intl.NumberFormat(currentLocale(), { ...options, style: "currency", currency: code });
  if (!currentLocale().startsWith("ar")) return format.format(amount);
  // Latin currency codes inside Arabic text must read left to right.
  return format
    .formatToParts(amount)
    .map((part) => (part.type === "currency" && /[A-Za-z]/.test(part.value) ? isolate(part.value) : part.value))
    .join("");
}

function hourOptions(timeFormat: TimeFormat): Intl.DateTimeFormatOptions {
  if (timeFormat === "12") return { hour12: true };
  if (timeFormat === "24") return { hourCycle: "h23" };
  return {};
}

export function formatTime(ms: number, timeFormat: TimeFormat = "auto"): string {
  return new Intl.DateTimeFormat(currentLocale(), {
    hour: "numeric",
    minute: "2-digit",
    ...hourOptions(timeFormat),
  }).format(ms);
}

export function formatDateTime(ms: number, timeFormat: TimeFormat = "auto"): string {
  return new Intl.DateTimeFormat(currentLocale(), {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
    ...hourOptions(timeFormat),
  }).format(ms);
}

// A calendar day "YYYY-MM-DD" is a local date, never a UTC instant.
export function formatDay(day: string, withYear = false): string {
  const [year, month, date] = day.split("-").map(Number);
  return new Intl.DateTimeFormat(currentLocale(), {
    month: "short",
    day: "numeric",
    ...(withYear ? { year: "numeric" } : {}),
  }).format(new Date(year, month - 1, date));
}

export function joinWords(...parts: Array<string | null | undefined | false>): string {
  const kept = parts.filter((part): part is string => typeof part === "string" && part.length > 0);
  return kept.join(currentLocale().startsWith("ja") ? "" : " ");
}
