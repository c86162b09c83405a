#pragma once

#include "platform/main_thread.h"
#include "platform/page_connection.h"
#include "shell/app_context.h"
#include "shell/dispatcher.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace tessaline::platform::linux_desktop {

struct PageViewOptions {
    std::span<const shell::EmbeddedAsset> assets;
    std::string_view content_security_policy;
    // Where the page's local storage and the web view's caches live, so that the page's
    // settings survive a restart. Without them (no home folder) the page's data lives in memory.
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::filesystem::path> cache_dir;
    // Test builds only: a script body run in the page once it has loaded; see web_view_bridge.cpp.
    std::optional<std::string> test_page_script;
};

// The panel's web view and the command bridge between its page and the dispatcher. The page
// calls window.webkit.messageHandlers.tessaline.postMessage({cmd, args}); every call is answered
// with the envelope {ok: true, value} or {ok: false, error}, whatever happens to the command.
// Channel messages and the wake event go into the page by script evaluation on the main thread.
// Lives on the main thread.
class WebViewBridge {
public:
    WebViewBridge(shell::Dispatcher& dispatcher, MainThread& main_thread,
                  const PageViewOptions& options);
    ~WebViewBridge();
    WebViewBridge(const WebViewBridge&) = delete;
    WebViewBridge& operator=(const WebViewBridge&) = delete;

    // The view, owned by the bridge; a window that shows it adds its own reference.
    GtkWidget* widget() const;
    // Starts loading tessaline://app/index.html.
    void load_page();
    // `drawn(width, height)` runs on the main thread each time the page has drawn a frame at
    // that size (in points) since it became visible or was resized.
    void on_drawn(std::function<void(int width, int height)> drawn);

    // The page as the commands reach it; safe to use from any thread, also after the bridge is
    // gone (it then reports the page unreachable).
    std::shared_ptr<platform::PageConnection> page() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tessaline::platform::linux_desktop
