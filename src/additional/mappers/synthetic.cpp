/*
 * Turns the subscription object of the "quota" answer into one session window and two request
 * amounts. Unless both the used and the allowed count can be read, the result stays empty.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

namespace tessaline {

MappedUsage map_synthetic_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& subscription = answer_at(answers, "quota", {"subscription"});
    const auto requests = read_count(member_at(subscription, {"requests"}));
    const auto limit = read_count(member_at(subscription, {"limit"}));
    if (!requests || !limit) {
        return usage;
    }
    // A limit of zero gives no percentage, so the window is left out while both amounts below are
    // still appended.
    if (const auto percent = usage_percentage(*requests, *limit)) {
        append_metric(usage, page_text("Session"), *percent,
                      read_rfc3339_time(member_at(subscription, {"renewsAt"})));
    }
    append_amount(usage, page_text("Requests used"), requests, "requests");
    append_amount(usage, page_text("Request allowance"), limit, "requests");
    return usage;
}

} // namespace tessaline
