#include "desktop/glib_main_thread.h"

#include <glib.h>
#include <memory>

namespace tessaline::platform::linux_desktop {

void GlibMainThread::post(std::function<void()> work) {
    auto* boxed = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace tessaline::platform::linux_desktop
