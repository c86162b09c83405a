// The costs page; its content has yet to come.
export function CostsPage() {
  return <section className="quick-page quick-page-costs" />;
}
