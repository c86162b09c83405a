import { formatNumber } from "../i18n/format";
import { messages } from "../i18n/language";
import { modelName } from "./summary";

// Names the models whose tokens were left out of dollar amounts; the card passes
// no account, the costs page the row's name.
export function UnpricedModelsList({ models, account }: { models: Array<[string, number]>; account?: string }) {
  if (models.length === 0) return null;
  const text = messages().provider.history;
  return (
    <details className="quick-data-note quick-unpriced-models">
      <summary>
        {text.unpricedModels}
        {account ? ` · ${account}` : ""}
      </summary>
      {models.map(([name, tokens]) => (
        <p key={name}>
          <bdi>{modelName(name)}</bdi>
          {" · "}
          {text.tokens(tokens, formatNumber(tokens))}
        </p>
      ))}
    </details>
  );
}
