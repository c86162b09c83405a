#include "providers/refresh.h"
#include "providers/failure_text.h"
#include "support/page_text.h"

#include "providers/codex/refresh.h"
#include "providers/errors.h"
#include "providers/live_usage.h"
#include "providers/profiles.h"
#include "providers/tokens/token_connection.h"
#include "support/json.h"

#include <exception>
#include <filesystem>
#include <utility>

namespace tessaline {

namespace {

const FailureText kRefreshIncompleteMessage{page_text("The usage refresh could not complete."),
                                            FailureKind::Other};

// A failure that carries neither a retry time nor a last reading.
RefreshResult plain_failure(std::string message) {
    return std::unexpected(build_provider_error(std::move(message), std::nullopt, std::nullopt));
}

RefreshResult refresh_codex_folder(ProviderService& service, const std::filesystem::path& folder,
                                   std::optional<Clock::Instant> force_since) {
    const CodexRefreshContext context{.slots = service.codex_slots,
                                      .cooldowns_mutex = service.cooldowns.mutex,
                                      .cooldowns = service.cooldowns.value,
                                      .read_codex_quota = service.hooks.read_codex_quota,
                                      .clock = *service.clock};
    return refresh_codex_profile(context, folder, force_since);
}

RefreshResult take_road(ProviderService& service, const RefreshRequest& request,
                        std::optional<Clock::Instant> force_since) {
    if (request.token_mode) {
        return refresh_with_account_token(service, request.provider, force_since);
    }
    // Live Claude reads use the user's Claude Code sign-in, which the user has to allow; without
    // that no folder is even looked at.
    if (request.provider == CoreProvider::Claude && !request.claude_live) {
        return plain_failure(std::string(kClaudeLiveDisabledMessage));
    }
    const std::optional<std::string_view> chosen =
        request.config_directory ? std::optional<std::string_view>(*request.config_directory)
                                 : std::nullopt;
    auto folder = resolve_profile_dir(request.provider, chosen);
    if (!folder) {
        return plain_failure(std::move(folder.error()));
    }
    const bool default_profile = !request.config_directory.has_value();
    switch (request.provider) {
    case CoreProvider::Codex:
        return refresh_codex_folder(service, *folder, force_since);
    case CoreProvider::Claude:
    case CoreProvider::Cursor:
        break;
    }
    return fetch_live_usage(*folder, force_since, service, default_profile, request.provider);
}

} // namespace

RefreshResult refresh_core_provider(ProviderService& service, const RefreshRequest& request) {
    // Taken first, so that any read that was still running when this request arrived counts as
    // fresh enough for it.
    std::optional<Clock::Instant> force_since;
    if (request.force_refresh) {
        force_since = service.clock->now_instant();
    }
    try {
        return take_road(service, request, force_since);
    } catch (const std::exception&) {
        // Only an exhausted memory gets here: the readers' own failures are values.
        return plain_failure(std::string(kRefreshIncompleteMessage));
    }
}

} // namespace tessaline
