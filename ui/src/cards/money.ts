import { formatCurrency } from "../i18n/format";
import { messages } from "../i18n/language";

export function formatMoney(value: number | null | undefined, currency: string | null | undefined, places: number | null | undefined): string {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) return messages().common.unavailable;
  if (typeof currency !== "string" || !/^[A-Z]{3}$/.test(currency)) return messages().common.unavailable;
  if (typeof places !== "number" || !Number.isInteger(places) || places < 0 || places > 6) return messages().common.unavailable;
  return formatCurrency(value, currency, { minimumFractionDigits: places, maximumFractionDigits: places });
}
