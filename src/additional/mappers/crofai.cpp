/*
 * Reports the usable requests and credits of the "usage" answer as two amounts, with no plan,
 * percentage, notice or warning of its own.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

namespace tessaline {

MappedUsage map_crofai_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    append_amount(usage, page_text("Available requests"),
                  read_count(answer_at(answers, "usage", {"usable_requests"})), "requests");
    append_amount(usage, page_text("Credits"), read_count(answer_at(answers, "usage", {"credits"})),
                  "credits");
    return usage;
}

} // namespace tessaline
