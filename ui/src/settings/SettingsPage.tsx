// The settings page; its content has yet to come.
export function SettingsPage() {
  return <section className="quick-settings" />;
}
