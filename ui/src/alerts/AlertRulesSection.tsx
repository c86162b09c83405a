import { useState } from "react";
import { AppSelect } from "../components/AppSelect";
import { formatNumber } from "../i18n/format";
import { messages } from "../i18n/language";
import { trayPinChoices } from "../readings/calculations";
import { isAlertThreshold, liveClaudeAllowed, maxAlertRules, type Settings } from "../settings/settings";
import type { SettingsChange } from "../settings/useSettings";
import { ruleChoices, ruleName } from "./alerts";

// The editor of the usage alert rules.
export function AlertRulesSection({
  settings,
  updateSettings,
}: {
  settings: Settings;
  updateSettings: (change: SettingsChange) => boolean;
}) {
  const text = messages().settings.alerts;
  const choices = ruleChoices(settings, liveClaudeAllowed(settings), trayPinChoices(settings));
  const [chosen, setChosen] = useState("codex");
  const [threshold, setThreshold] = useState("80");
  const choice = choices.find((c) => c.value === chosen) ?? choices[0];
  const full = settings.alerts.length >= maxAlertRules;

  const add = (event: React.FormEvent) => {
    event.preventDefault();
    const value = Number(threshold);
    if (full || !choice || !isAlertThreshold(value)) return;
    updateSettings((current) => ({
      alerts: [
        ...current.alerts,
        {
          key: crypto.randomUUID(),
          providerId: choice.providerId,
          ...(choice.connection !== undefined ? { connection: choice.connection } : {}),
          threshold: value,
          enabled: true,
        },
      ],
    }));
  };

  return (
    <>
      <p className="quick-note">{text.description}</p>
      <form className="quick-alert-form" onSubmit={add}>
        <label className="quick-field">
          <span>{text.provider}</span>
          <AppSelect
            label={text.provider}
            value={choice?.value ?? ""}
            options={choices.map((c) => ({ value: c.value, text: c.name }))}
            onChange={setChosen}
          />
        </label>
        <label className="quick-field">
          <span>{text.threshold}</span>
          <input type="number" min={1} max={100} required value={threshold} onChange={(event) => setThreshold(event.target.value)} />
        </label>
        <button type="submit" disabled={full}>
          {text.add}
        </button>
      </form>
      {settings.alerts.length > 0 ? (
        <ul className="quick-alert-rules">
          {settings.alerts.map((rule) => {
            const name = ruleName(rule, choices, settings);
            const percent = formatNumber(rule.threshold);
            return (
              <li key={rule.key}>
                <label className="quick-check">
                  <input
                    type="checkbox"
                    checked={rule.enabled}
                    onChange={() =>
                      updateSettings((current) => ({
                        alerts: current.alerts.map((r) => (r.key === rule.key ? { ...r, enabled: !r.enabled } : r)),
                      }))
                    }
                  />
                  <span>{text.rule(name, percent)}</span>
                </label>
                <button
                  type="button"
                  className="text-button"
                  aria-label={text.removeLabel(name, percent)}
                  onClick={() => updateSettings((current) => ({ alerts: current.alerts.filter((r) => r.key !== rule.key) }))}
                >
                  {text.remove}
                </button>
              </li>
            );
          })}
        </ul>
      ) : null}
    </>
  );
}
