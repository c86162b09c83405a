#include "providers/codex/rate_limits.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "providers/json_integers.h"

namespace tessaline {

namespace {

using Json = nlohmann::json;

// A copy of the member, or null when the member is missing or `object` is not an object.
Json member_or_null(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(std::string(key));
    return it == object.end() ? Json(nullptr) : *it;
}

// Minutes to seconds for an exact integer number of minutes; a fraction or a product outside
// the signed 64-bit range gives null rather than a rounded or wrapped length.
Json minutes_to_seconds(const Json& minutes) {
    const auto whole = json_exact_i64(minutes);
    if (!whole) {
        return nullptr;
    }
    std::int64_t seconds = 0;
    if (__builtin_mul_overflow(*whole, std::int64_t{60}, &seconds)) {
        return nullptr;
    }
    return seconds;
}

} // namespace

Json codex_window_to_usage(const Json& limits, std::string_view name) {
    const Json window = member_or_null(limits, name);
    Json usage = Json::object();
    usage["used_percent"] = member_or_null(window, "usedPercent");
    usage["reset_at"] = member_or_null(window, "resetsAt");
    usage["limit_window_seconds"] =
        minutes_to_seconds(member_or_null(window, "windowDurationMins"));
    return usage;
}

Json codex_rate_limits_to_usage(const Json& result) {
    // The app-server reports limits per limit id; the Codex entry is preferred over the
    // unkeyed "rateLimits" that older servers send alone.
    Json limits = member_or_null(member_or_null(result, "rateLimitsByLimitId"), "codex");
    if (!limits.is_object()) {
        limits = member_or_null(result, "rateLimits");
    }

    Json usage = Json::object();
    usage["plan_type"] = member_or_null(limits, "planType");
    usage["credits"] = member_or_null(limits, "credits");
    usage["available_resets"] =
        member_or_null(member_or_null(result, "rateLimitResetCredits"), "availableCount");
    usage["included_usage_allowed"] = member_or_null(result, "ordinaryUsageAllowed");
    usage["rate_limit"] = {{"primary_window", codex_window_to_usage(limits, "primary")},
                           {"secondary_window", codex_window_to_usage(limits, "secondary")}};
    return usage;
}

} // namespace tessaline
