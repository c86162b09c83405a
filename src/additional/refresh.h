#pragma once

// The command refresh_additional_provider: a provider read over HTTP is answered from the
// cached reading of the same credential while that is fresh, and read again otherwise; a
// provider read from local files or a tool is read anew, unless a read of it is running or
// queued ahead when the refresh arrives: the refresh then takes that read's result. Blocks: run
// on a command's worker.

#include "additional/results.h"
#include "additional/service.h"
#include "support/page_text.h"

#include <string_view>

namespace tessaline {

inline constexpr std::string_view kProviderCredentialChangedMessage =
    page_text("The provider credential changed during refresh. Try again.");

// `force_refresh` skips cached readings whose read began before this call.
AdditionalResult refresh_additional_provider(AdditionalProviderService& service,
                                             std::string_view provider_id, bool force_refresh);

} // namespace tessaline
