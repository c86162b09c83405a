import { createRoot } from "react-dom/client";
import { applyLanguage } from "../i18n/language";
import { loadSettings } from "../settings/settings";
import "../styles/index.css";
import "../styles/connections.css";
import { ErrorBoundary } from "./ErrorBoundary";
import { markPlatform } from "./platform";
import { QuickView } from "./QuickView";
import { applyTheme } from "./theme";

const root = document.documentElement;
markPlatform(root);
const settings = loadSettings();
applyTheme(settings.theme);
// Until the chosen language is in force the panel stays invisible, so the first
// paint never shows the wrong language.
if (!applyLanguage(settings.language ?? "system")) root.classList.add("loading-initial-language");

createRoot(document.getElementById("root")!).render(
  <ErrorBoundary>
    <QuickView />
  </ErrorBoundary>,
);
