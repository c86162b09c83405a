import { ChevronUp } from "lucide-react";
import { type KeyboardEvent, useEffect, useRef } from "react";
import { hasDesktopBridge, invokeCommand } from "../bridge/bridge";
import { appVersion } from "../bridge/types";
import { formatNumber } from "../i18n/format";
import { messages } from "../i18n/language";

export const repositoryUrl = "https://github.com/tessaline/tessaline";

export function Footer({
  minutes,
  status,
  loading,
  menuOpen,
  setMenuOpen,
  refreshAll,
  setPage,
  setMessage,
}: {
  minutes: number;
  status: string;
  loading: boolean;
  menuOpen: boolean;
  setMenuOpen: (open: boolean) => void;
  refreshAll: () => void;
  setPage: (page: string) => void;
  setMessage: (message: string) => void;
}) {
  const text = messages().panel;
  const versionButton = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const bridge = hasDesktopBridge();
  const n = formatNumber(minutes);

  useEffect(() => {
    if (!menuOpen) return;
    (menu.current?.querySelector("[role=menuitem]") as HTMLElement | null)?.focus();
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !versionButton.current?.contains(target)) setMenuOpen(false);
    };
    document.addEventListener("pointerdown", onPointer, true);
    return () => document.removeEventListener("pointerdown", onPointer, true);
  }, [menuOpen, setMenuOpen]);

  const onMenuKey = (event: KeyboardEvent) => {
    const items = [...(menu.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [])];
    const index = items.indexOf(document.activeElement as HTMLElement);
    const focus = (i: number) => items[(i + items.length) % items.length]?.focus();
    if (event.key === "Escape") {
      event.preventDefault();
      setMenuOpen(false);
      versionButton.current?.focus();
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      focus(index + 1);
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      focus(index - 1);
    } else if (event.key === "Home") {
      event.preventDefault();
      focus(0);
    } else if (event.key === "End") {
      event.preventDefault();
      focus(items.length - 1);
    }
  };

  const openRepository = () => {
    setMenuOpen(false);
    if (!bridge) {
      window.open(repositoryUrl, "_blank", "noopener,noreferrer");
      return;
    }
    invokeCommand("open_provider_page", { providerId: "tessaline", page: "repository" }).catch(() =>
      setMessage(text.messages.repositoryFailed),
    );
  };

  return (
    <footer className="quick-footer">
      <div className="quick-options-anchor">
        <button
          ref={versionButton}
          type="button"
          className="quick-version"
          aria-label={text.footer.options(appVersion)}
          title={text.footer.optionsTitle}
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          aria-controls="quick-options"
          onClick={() => setMenuOpen(!menuOpen)}
        >
          Tessaline {appVersion}
          <ChevronUp size={12} aria-hidden="true" className="chevron" />
        </button>
        {menuOpen ? (
          <div ref={menu} id="quick-options" className="quick-options" role="menu" aria-label={text.menu.label} onKeyDown={onMenuKey}>
            <button type="button" role="menuitem" onClick={refreshAll}>
              {text.menu.refreshNow}
            </button>
            <button type="button" role="menuitem" onClick={() => setPage("connections")}>
              {text.menu.connections}
            </button>
            <button type="button" role="menuitem" onClick={() => setPage("settings")}>
              {text.menu.settings}
            </button>
            <button type="button" role="menuitem" onClick={openRepository}>
              {text.menu.github}
            </button>
            {bridge ? (
              <>
                <hr role="separator" />
                <button
                  type="button"
                  role="menuitem"
                  onClick={() => {
                    setMenuOpen(false);
                    invokeCommand("quit_app").catch(() => setMessage(text.messages.quitFailed));
                  }}
                >
                  {text.menu.quit}
                </button>
              </>
            ) : null}
          </div>
        ) : null}
      </div>
      <button
        type="button"
        className="quick-next-update"
        aria-label={text.footer.nextUpdateLabel(n)}
        title={text.footer.updateTitle(status)}
        disabled={loading}
        onClick={refreshAll}
      >
        {text.footer.nextUpdate(n)}
      </button>
    </footer>
  );
}
