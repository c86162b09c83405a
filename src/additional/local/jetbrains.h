#pragma once

// The AI Assistant quota that JetBrains IDEs save in each IDE's settings folder: the most
// recently modified quota file, accepted only while it is at most 24 hours old, as one cached
// window. No credential is read and no request made.

#include "additional/results.h"
#include "providers/catalog/catalog.h"
#include "support/clock.h"

#include <expected>
#include <string>

namespace tessaline {

std::expected<AdditionalSnapshot, std::string> read_jetbrains_quota(const ProviderSpec& spec,
                                                                    const Clock& clock);

} // namespace tessaline
