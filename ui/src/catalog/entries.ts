export type ReadingKind = "quota" | "amount" | "history" | "unavailable";

export interface CatalogEntry {
  id: string;
  name: string;
  state: "ready" | "research";
  source: "api" | "local" | "cli";
  readingKind: ReadingKind;
  dashboard: string;
  credentialLabel: string;
  credentialScope?: { field: string; label: string };
}

// The page's copy of the additional-provider catalog: the fields the page reads.
// Kept entry for entry in step with the core's embedded catalog (same ids, names,
// states and sources), in catalog order.
export const catalogEntries: CatalogEntry[] = [
  { "id": "deepseek", "name": "DeepSeek", "state": "ready", "source": "api", "readingKind": "amount", "dashboard": "https://platform.deepseek.com/usage", "credentialLabel": "API key" },
  { "id": "openrouter", "name": "OpenRouter", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://openrouter.ai/settings/credits", "credentialLabel": "API key" },
  { "id": "elevenlabs", "name": "ElevenLabs", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://elevenlabs.io/app/subscription", "credentialLabel": "API key" },
  { "id": "synthetic", "name": "Synthetic", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://synthetic.new", "credentialLabel": "API key" },
  { "id": "venice", "name": "Venice", "state": "ready", "source": "api", "readingKind": "amount", "dashboard": "https://venice.ai/settings/api", "credentialLabel": "API key" },
  { "id": "crofai", "name": "CrofAI", "state": "ready", "source": "api", "readingKind": "amount", "dashboard": "https://crof.ai", "credentialLabel": "API key" },
  { "id": "nous", "name": "Nous Portal", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://portal.nousresearch.com/billing", "credentialLabel": "API key" },
  { "id": "pioneer", "name": "Pioneer", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://pioneer.ai", "credentialLabel": "API key" },
  { "id": "antigravity", "name": "Antigravity", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://antigravity.google", "credentialLabel": "Antigravity OAuth access token" },
  { "id": "gemini", "name": "Gemini CLI", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://developers.google.com/gemini-code-assist/resources/quotas", "credentialLabel": "Gemini OAuth access token", "credentialScope": { "field": "projectId", "label": "Cloud project ID" }},
  { "id": "copilot", "name": "GitHub Copilot", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://github.com/settings/copilot", "credentialLabel": "GitHub OAuth access token" },
  { "id": "windsurf", "name": "Windsurf", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://windsurf.com/subscription/usage", "credentialLabel": "API key" },
  { "id": "devin", "name": "Devin", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://app.devin.ai", "credentialLabel": "API key" },
  { "id": "factory", "name": "Factory Droid", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://app.factory.ai/settings/usage", "credentialLabel": "API key" },
  { "id": "factory-eu", "name": "Factory Droid Europe", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://app.factory.ai/settings/usage", "credentialLabel": "API key" },
  { "id": "grok", "name": "Grok", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://grok.com/?_s=usage", "credentialLabel": "Access token" },
  { "id": "kimi", "name": "Kimi Code", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://www.kimi.com/code", "credentialLabel": "API key" },
  { "id": "minimax", "name": "MiniMax", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://platform.minimax.io/user-center/payment/coding-plan", "credentialLabel": "API key" },
  { "id": "minimax-cn", "name": "MiniMax China", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://platform.minimaxi.com/user-center/payment/coding-plan", "credentialLabel": "API key" },
  { "id": "zai", "name": "Z.ai", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://z.ai/subscribe", "credentialLabel": "API key" },
  { "id": "zai-cn", "name": "Z.ai China (BigModel)", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://open.bigmodel.cn", "credentialLabel": "API key" },
  { "id": "ollama", "name": "Ollama Cloud", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://ollama.com/settings", "credentialLabel": "API key" },
  { "id": "opencode", "name": "OpenCode Go", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://opencode.ai", "credentialLabel": "API key" },
  { "id": "kiro", "name": "Kiro", "state": "ready", "source": "local", "readingKind": "quota", "dashboard": "https://kiro.dev", "credentialLabel": "No key required" },
  { "id": "qoder", "name": "Qoder", "state": "ready", "source": "cli", "readingKind": "quota", "dashboard": "https://qoder.com", "credentialLabel": "Uses installed Qoder CLI" },
  { "id": "muse", "name": "Muse", "state": "ready", "source": "local", "readingKind": "history", "dashboard": "https://www.meta.ai", "credentialLabel": "No key required" },
  { "id": "commandcode", "name": "Command Code", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://commandcode.ai/studio", "credentialLabel": "API key" },
  { "id": "zcode", "name": "Zcode", "state": "ready", "source": "local", "readingKind": "history", "dashboard": "https://z.ai", "credentialLabel": "No key required" },
  { "id": "cline", "name": "Cline", "state": "ready", "source": "local", "readingKind": "history", "dashboard": "https://app.cline.bot", "credentialLabel": "No key required" },
  { "id": "amp", "name": "Amp", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://ampcode.com/settings", "credentialLabel": "API key" },
  { "id": "zed", "name": "Zed", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://zed.dev/account", "credentialLabel": "Zed access token", "credentialScope": { "field": "userId", "label": "Zed user ID" }},
  { "id": "perplexity", "name": "Perplexity", "state": "ready", "source": "api", "readingKind": "amount", "dashboard": "https://www.perplexity.ai/settings/account", "credentialLabel": "Access token" },
  { "id": "microsoft-copilot", "name": "Microsoft Copilot", "state": "research", "source": "api", "readingKind": "unavailable", "dashboard": "https://copilot.microsoft.com", "credentialLabel": "Not available yet" },
  { "id": "duckai", "name": "Duck.ai", "state": "research", "source": "api", "readingKind": "unavailable", "dashboard": "https://duck.ai", "credentialLabel": "Not available yet" },
  { "id": "vercel", "name": "Vercel AI Gateway", "state": "ready", "source": "api", "readingKind": "amount", "dashboard": "https://vercel.com/d?to=%2F%5Bteam%5D%2F%7E%2Fai-gateway", "credentialLabel": "API key" },
  { "id": "fireworks", "name": "Fireworks", "state": "ready", "source": "api", "readingKind": "amount", "dashboard": "https://app.fireworks.ai", "credentialLabel": "Fireworks API key", "credentialScope": { "field": "accountId", "label": "Fireworks account ID" }},
  { "id": "neuralwatt", "name": "Neuralwatt", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://portal.neuralwatt.com", "credentialLabel": "API key" },
  { "id": "alibaba", "name": "Alibaba Cloud Coding Plan", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://modelstudio.console.alibabacloud.com", "credentialLabel": "API key" },
  { "id": "alibaba-cn", "name": "Alibaba Cloud Coding Plan China", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://bailian.console.aliyun.com", "credentialLabel": "API key" },
  { "id": "byteplus", "name": "BytePlus Ark", "state": "ready", "source": "cli", "readingKind": "quota", "dashboard": "https://console.byteplus.com/ark", "credentialLabel": "Uses installed BytePlus Ark CLI" },
  { "id": "warp", "name": "Warp", "state": "ready", "source": "api", "readingKind": "quota", "dashboard": "https://app.warp.dev", "credentialLabel": "API key" },
  { "id": "jetbrains", "name": "JetBrains AI", "state": "ready", "source": "local", "readingKind": "quota", "dashboard": "https://account.jetbrains.com", "credentialLabel": "No key required" },
  { "id": "pi", "name": "Pi", "state": "ready", "source": "local", "readingKind": "history", "dashboard": "https://github.com/badlogic/pi-mono", "credentialLabel": "No key required" },
  { "id": "xal", "name": "Xal", "state": "ready", "source": "local", "readingKind": "history", "dashboard": "https://github.com", "credentialLabel": "No key required" },
];
