// TEMPORARY: see pending_live_usage.h; deleted when the live-usage work lands.
#include "providers/tokens/pending_live_usage.h"

#include "providers/cooldowns.h"
#include "providers/normalize.h"
#include "support/json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tessaline {

namespace {

// A failure is asked again soon, but not on every poll of the panel.
constexpr std::uint64_t kFailureReuseSeconds = 30;
// A good reading is reused ten times as long as an ordinary failure.
constexpr std::uint64_t kSnapshotReuseSeconds = 300;

// Callers that pass no time get the 30 seconds; the rate-limit branch passes its own wait instead.
ProviderResponse failure(std::string message, std::uint64_t reuse_seconds = kFailureReuseSeconds) {
    return {std::unexpected(std::move(message)), reuse_seconds};
}

// A Retry-After value counts only when it is printable text; anything else is as if absent.
std::optional<std::string_view> retry_after_value(const ResponseHead& head) {
    auto value = head.header("retry-after");
    if (value && !std::ranges::all_of(*value, [](char c) {
            // The cast turns bytes outside ASCII into 128 to 255 whether or not char is signed, so
            // the upper bound refuses them.
            const auto byte = static_cast<unsigned char>(c);
            return byte == '\t' || (byte >= 32 && byte <= 126);
        })) {
        return std::nullopt;
    }
    return value;
}

} // namespace

UsageHosts configured_usage_hosts() {
    UsageHosts hosts{.claude = std::string(kClaudeUsageHost),
                     .cursor = std::string(kCursorUsageHost)};
#ifdef TESSALINE_TEST_HOOKS
    // The overrides exist only in builds with TESSALINE_TEST_HOOKS, and a variable set to nothing
    // counts as unset. The value replaces the whole base, scheme included.
    if (const char* base = std::getenv("TESSALINE_CLAUDE_USAGE_BASE");
        base != nullptr && *base != '\0') {
        hosts.claude = base;
    }
    if (const char* base = std::getenv("TESSALINE_CURSOR_USAGE_BASE");
        base != nullptr && *base != '\0') {
        hosts.cursor = base;
    }
#endif
    return hosts;
}

// The guarded stores are built in place, since a mutex can be neither copied nor moved. The clock
// is kept by address and must outlive the service, while usage_hosts comes from its default
// initializer.
ProviderService::ProviderService(HttpClient http_client, ProviderHooks provider_hooks,
                                 Cooldowns cooldown_store, Snapshots snapshot_store,
                                 const Clock& service_clock, WakeQuickPanel wake)
    : client(std::move(http_client)),
      hooks(std::move(provider_hooks)), cooldowns{.mutex = {}, .value = std::move(cooldown_store)},
      snapshots{.mutex = {}, .value = std::move(snapshot_store)}, clock(&service_clock),
      wake_quick_panel(std::move(wake)) {}

// The result refers to this service's own mutexes, so it must not be used after the service is
// gone.
ProviderStores ProviderService::stores() {
    return ProviderStores{.cooldowns_mutex = cooldowns.mutex,
                          .cooldowns = cooldowns.value,
                          .snapshots_mutex = snapshots.mutex,
                          .snapshots = snapshots.value};
}

HttpRequest build_cursor_usage_request(std::string_view base, std::string_view access_token) {
    HttpRequest request;
    request.method = "POST";
    // The path begins with a slash and is appended as it stands, so the base must not end in one.
    request.url = std::string(base) + std::string(kCursorUsagePath);
    add_request_header(request, "Connect-Protocol-Version", "1");
    // The request needs no parameters, so its body is an empty JSON object.
    set_json_body(request, nlohmann::json::object());
    add_request_header(request, "Authorization",
                       std::string("Bearer ") + std::string(access_token));
    add_request_header(request, "Accept", "application/json");
    return request;
}

// The checks run from the outside in: transport, status, body state, JSON, then the provider's own
// format. The first one that fails decides the message, and each way out also says how long the
// result may be reused.
ProviderResponse read_provider_response(const HttpClient& client, const HttpRequest& request,
                                        CoreProvider provider, const Clock& clock) {
    // The same test is handed to the fetch and applied again to the status below, so both agree on
    // what success means: 200 to 299 inclusive.
    const auto is_success = [](long status) { return status >= 200 && status <= 299; };
    auto response =
        client.fetch_limited(request, kProviderResponseLimit,
                             [&](const ResponseHead& head) { return is_success(head.status); });
    if (!response) {
        return failure(describe_transport_error(response.error()));
    }
    const long status = response->head.status;
    // The statuses with a message of their own must come before the general test, which would
    // otherwise turn them into the plain HTTP text.
    if (status == 401) {
        return failure("Your sign-in has expired. Sign in again using the provider app.");
    }
    if (status == 403) {
        return failure("Your sign-in cannot read usage limits. Sign in again using the provider "
                       "app.");
    }
    if (status == 429) {
        // One number feeds both the message and the reuse time, so the text and the actual wait
        // agree. With 120 the user reads "after 120 seconds" and the failure is reused for 120
        // seconds.
        const std::uint64_t seconds =
            retry_after_seconds(retry_after_value(response->head), clock.now_ms());
        return failure(fmt::format("{} Tessaline will retry after {} seconds.",
                                   kProviderLimitingPrefix, seconds),
                       seconds);
    }
    if (!is_success(status)) {
        return failure(
            fmt::format("The provider returned HTTP {}. Please try again later.", status));
    }
    // Only successful statuses get here, so a body that was not read is an error and must not
    // reach the parser as if it were an empty answer.
    switch (response->body_state) {
    case LimitedBodyState::complete:
        break;
    case LimitedBodyState::too_large:
        return failure("The provider response is unexpectedly large.");
    case LimitedBodyState::read_failed:
    case LimitedBodyState::not_read:
        return failure("The provider response could not be read.");
    }
    const auto answer = parse_json(response->body);
    if (!answer) {
        return failure("The provider response format is not supported.");
    }
    // The time is taken after the response has arrived, so the reading is dated by its receipt and
    // not by the start of the request.
    auto snapshot = normalize_usage(provider, *answer, clock.now_ms());
    if (!snapshot) {
        return failure(std::move(snapshot.error()));
    }
    return {std::move(*snapshot), kSnapshotReuseSeconds};
}

} // namespace tessaline
