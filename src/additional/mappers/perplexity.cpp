/*
 * Lists the remaining request counts from the "limits" answer as plain amounts. It makes no
 * metrics, because a percentage would need a total that is not read here.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <array>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kLimitsNotice = page_text(
    "Experimental consumer rate-limit endpoint using a supplied account access token. API billing "
    "balance, browser/app credential extraction and challenge bypass are not included. No total "
    "allowance or reset time is inferred.");

constexpr std::array<LabelledMember, 4> kRemaining{{
    {"remaining_pro", page_text("Queries remaining")},
    {"remaining_research", page_text("Research remaining")},
    {"remaining_labs", page_text("Labs remaining")},
    {"remaining_agentic_research", page_text("Agentic research remaining")},
}};

} // namespace

MappedUsage map_perplexity_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    for (const auto& [member, label] : kRemaining) {
        // A zero count still gives a row; a missing or negative one drops only its own row.
        append_amount(usage, label, read_count(answer_at(answers, "limits", {member})), "requests");
    }
    usage.notice = std::string(kLimitsNotice);
    return usage;
}

} // namespace tessaline
