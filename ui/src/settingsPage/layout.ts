import type { SelectOption } from "../components/AppSelect";
import { messages, translateNative } from "../i18n/language";
import type { ConnectionChoice } from "../readings/calculations";
import type { AdditionalResult, CoreCard } from "../readings/types";
import { pinnedWindows } from "../summary/tray";
import { defaultSettings, type Settings } from "../settings/settings";

export function layoutRestorable(settings: Settings): boolean {
  return (
    (settings.additionalProviderOrder ?? []).length > 0 ||
    (settings.expandedCards ?? []).length > 0 ||
    settings.providerOrder.join() !== defaultSettings.providerOrder.join() ||
    (settings.trayMetric !== undefined && settings.trayMetric !== "session")
  );
}

export function restoredLayout(): Partial<Settings> {
  return { expandedCards: [], providerOrder: [...defaultSettings.providerOrder], additionalProviderOrder: [], trayMetric: "session" };
}

// The options of the pin's two selects: the accounts (a pin whose connection
// is gone keeps its own entry) and the windows of the pinned reading.
export function pinOptions(
  settings: Settings,
  choices: readonly ConnectionChoice[],
  cards: readonly CoreCard[],
  additional: readonly AdditionalResult[],
  now: number,
) {
  const text = messages().settings.trayPin;
  const pin = settings.trayPin;
  const value = pin ? JSON.stringify([pin.provider, pin.connection]) : "";
  const accounts: SelectOption[] = [{ value: "", text: text.follow }];
  const listed = choices.map((c) => ({ value: JSON.stringify([c.provider, c.connection]), text: c.name }));
  if (pin && !listed.some((option) => option.value === value)) accounts.push({ value, text: text.unavailable });
  accounts.push(...listed);
  const labels: string[] = [];
  const pinnable = pin !== undefined && listed.some((option) => option.value === value);
  const reading = pin ? pinnedWindows(pin, pinnable, cards, additional, now).windows : [];
  for (const metric of reading) if (!labels.includes(metric.label)) labels.push(metric.label);
  if (pin?.metric && !labels.includes(pin.metric)) labels.push(pin.metric);
  const windows: SelectOption[] = [
    { value: "", text: text.allowance },
    ...labels.map((label) => ({ value: label, text: translateNative(label) ?? label })),
  ];
  return { accounts, windows, value };
}
