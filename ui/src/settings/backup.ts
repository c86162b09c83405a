import { hasDesktopBridge, invokeCommand } from "../bridge/bridge";
import { downloadText, utcDay } from "../bridge/download";
import { appVersion, isRecord } from "../bridge/types";
import { sanitizeSettings, type Settings } from "./settings";

// The display preferences a backup carries, in file order. Everything else
// (connections, profiles, alerts, consent, language, shortcut) stays put.
export const backupFieldNames = [
  "theme",
  "remaining",
  "refreshMinutes",
  "enabled",
  "resetStyle",
  "timeFormat",
  "providerOrder",
  "historyDays",
  "pacing",
  "compactOverview",
  "trayMetric",
] as const;

export type BackupField = (typeof backupFieldNames)[number];
export type BackupFields = Pick<Settings, BackupField>;

export const maxBackupBytes = 65_536;

export function backupFields(settings: Settings): BackupFields {
  const clean = sanitizeSettings(settings);
  return Object.fromEntries(backupFieldNames.map((name) => [name, clean[name]])) as BackupFields;
}

export function buildPreferencesBackup(settings: Settings): string {
  return JSON.stringify({ kind: "TessalinePreferences", formatVersion: 1, appVersion, preferences: backupFields(settings) }, null, 2);
}

export type BackupRefusal =
  | "Invalid preference file size."
  | "Unsupported preference file."
  | "Unsupported preference fields."
  | "Invalid preference values.";

function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

// Preference values are plain JSON, so equal values write the same text.
const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// A backup is taken whole or not at all: any value the settings repair would
// change (a "15" for a number, a repeated provider, an unknown key) refuses it.
export function parsePreferencesBackup(text: string): { ok: true; fields: BackupFields } | { ok: false; reason: BackupRefusal | string } {
  if (text.length === 0 || utf8Length(text) > maxBackupBytes) return { ok: false, reason: "Invalid preference file size." };
  let value: unknown;
  try {
    value = JSON.parse(text.startsWith("\uFEFF") ? text.slice(1) : text);
  } catch (error) {
    return { ok: false, reason: String(error) };
  }
  if (!isRecord(value) || value.kind !== "TessalinePreferences" || value.formatVersion !== 1 || !("preferences" in value)) {
    return { ok: false, reason: "Unsupported preference file." };
  }
  const preferences = value.preferences;
  const keys = isRecord(preferences) ? Object.keys(preferences) : [];
  if (!isRecord(preferences) || keys.length !== backupFieldNames.length || keys.some((key) => !(backupFieldNames as readonly string[]).includes(key))) {
    return { ok: false, reason: "Unsupported preference fields." };
  }
  const fields = backupFields(sanitizeSettings(preferences));
  if (backupFieldNames.some((name) => !same(fields[name], preferences[name]))) {
    return { ok: false, reason: "Invalid preference values." };
  }
  return { ok: true, fields };
}

export function changedFields(settings: Settings, preferences: BackupFields): BackupField[] {
  const current = backupFields(settings);
  return backupFieldNames.filter((name) => !same(current[name], preferences[name]));
}

// The fields to write back on undo: those that still hold the imported value;
// a field changed again since the import stays as the user left it.
export function undoChange(settings: Settings, before: BackupFields, applied: BackupFields): Partial<Settings> {
  const current = backupFields(settings);
  const change: Partial<Settings> = {};
  for (const name of backupFieldNames) {
    if (!same(current[name], before[name]) && same(current[name], applied[name])) Object.assign(change, { [name]: before[name] });
  }
  return change;
}

// Saves a support file through the shell (true saved, false cancelled); the
// browser preview downloads it.
export async function saveSupportExport(kind: "preferences" | "diagnostics", content: string, now = Date.now()): Promise<boolean> {
  if (hasDesktopBridge()) return invokeCommand("save_support_export", { kind, content });
  downloadText(`Tessaline-${kind}-${utcDay(now)}.json`, "application/json", content);
  return true;
}
