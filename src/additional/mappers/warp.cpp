/*
 * Turns the request limit and the bonus grants of the user in the "quota" answer into one window
 * and a list of credit amounts. The window, the used amount and the grants are read independently,
 * so each can appear without the others. Grants that ended by the read's time are dropped. Past
 * the error check the notice is set whether or not a row was found, so it can also end up as the
 * failure text.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::size_t kMaxBonusGrants = 16;

constexpr std::string_view kLegacyNotice = page_text(
    "Legacy credit-account data from Warp's read-only usage query. Dollar-billed accounts may "
    "not expose these fields. Workspace and user grants are not combined; credits are not "
    "converted to dollars.");

} // namespace

MappedUsage map_warp_usage(const UsageAnswers& answers, std::int64_t now_ms) {
    MappedUsage usage;
    // Reported errors discard the whole answer, even when data stands beside them. The notice is
    // still unset here, so the run fails with kNoUsageDataMessage.
    if (const auto& errors = answer_at(answers, "quota", {"errors"});
        errors.is_array() && !errors.empty()) {
        return usage;
    }
    const auto& user = answer_at(answers, "quota", {"data", "user", "user"});
    const auto& limit_info = member_at(user, {"requestLimitInfo"});

    const auto used = read_count(member_at(limit_info, {"requestsUsedSinceLastRefresh"}));
    // The window needs an explicit false; when the flag is missing or true, just the used amount
    // is given.
    if (const auto& unlimited = member_at(limit_info, {"isUnlimited"});
        unlimited.is_boolean() && !unlimited.get<bool>()) {
        const auto limit = read_count(member_at(limit_info, {"requestLimit"}));
        const auto percent =
            used && limit ? usage_percentage(*used, *limit) : std::optional<double>();
        if (percent) {
            append_metric(usage, page_text("Legacy credit allowance"), *percent,
                          read_rfc3339_time(member_at(limit_info, {"nextRefreshTime"})));
        }
    }
    append_amount(usage, page_text("Legacy credits used"), used, "credits");

    if (const auto& grants = member_at(user, {"bonusGrants"}); grants.is_array()) {
        // The cap counts array positions, so expired or unreadable grants among the first 16 use
        // up places too.
        const std::size_t count = std::min(grants.size(), kMaxBonusGrants);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& grant = grants[i];
            const auto expiration = read_rfc3339_time(member_at(grant, {"expiration"}));
            // A grant that expires exactly at now_ms is already over; one without a readable
            // expiration is kept.
            if (expiration && *expiration <= now_ms) {
                continue;
            }
            append_amount(usage, page_text("User bonus credits remaining"),
                          read_count(member_at(grant, {"requestCreditsRemaining"})), "credits");
        }
    }
    usage.notice = std::string(kLegacyNotice);
    return usage;
}

} // namespace tessaline
