/*
 * Reads two dollar amounts from the "credits" answer; the balance may be negative, while a
 * negative lifetime spend is left out.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

namespace tessaline {

MappedUsage map_vercel_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    append_usd_amount(usage, page_text("Team credit balance"),
                      read_signed(answer_at(answers, "credits", {"balance"})));
    append_usd_amount(usage, page_text("Team lifetime spend"),
                      read_count(answer_at(answers, "credits", {"total_used"})));
    return usage;
}

} // namespace tessaline
