import { useEffect, useState } from "react";
import { messages } from "../i18n/language";
import type { AdditionalResult, CoreCard } from "../readings/types";
import type { Settings } from "../settings/settings";
import { dismissAlert, dismissalsKey, evaluateAlerts, readDismissals } from "./alerts";

// The alerts due now, under the header on every page, until dismissed.
export function UsageAlerts({
  settings,
  cards,
  additionalResults,
  now,
}: {
  settings: Settings;
  cards: readonly CoreCard[];
  additionalResults: readonly AdditionalResult[];
  now: number;
}) {
  const [dismissed, setDismissed] = useState(() => readDismissals());
  useEffect(() => {
    // Other views of the page dismiss too; a cleared storage brings all back.
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === dismissalsKey) setDismissed(readDismissals());
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  const text = messages().settings.alerts;
  const shown = evaluateAlerts(settings.alerts, cards, now, settings.demo, settings.refreshMinutes, additionalResults).filter(
    (alert) => !dismissed.includes(alert.key),
  );
  if (shown.length === 0) return null;
  return (
    <section className="usage-alerts" aria-label={text.region}>
      {shown.map((alert) => (
        <div key={alert.key} className="notice" role="status">
          <p>{alert.message}</p>
          <button type="button" className="text-button" aria-label={text.dismissLabel(alert.message)} onClick={() => setDismissed(dismissAlert(alert.key, dismissed))}>
            {text.dismiss}
          </button>
        </div>
      ))}
    </section>
  );
}
