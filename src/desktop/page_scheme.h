#pragma once

#include "shell/app_context.h"

#include <span>
#include <string_view>

#include <webkit2/webkit2.h>

namespace tessaline::platform::linux_desktop {

// Serves the page from `assets` under tessaline://app/ in `context`: the scheme is registered
// secure (so the page is a secure context) and CORS-enabled (so module scripts and fetches of
// the page's own files load), every response carries `content_security_policy`, the root
// address serves "/index.html", and any other address answers 404 "not found". Nothing is ever
// read from disk, so no address can reach a file outside the table. `assets` and the policy
// must outlive the context.
void register_page_scheme(WebKitWebContext* context, std::span<const shell::EmbeddedAsset> assets,
                          std::string_view content_security_policy);

} // namespace tessaline::platform::linux_desktop
