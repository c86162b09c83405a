#include "additional/mappers/usage_mappers.h"

namespace tessaline {

MappedUsage map_crofai_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    append_amount(usage, "Available requests",
                  read_count(answer_at(answers, "usage", {"usable_requests"})), "requests");
    append_amount(usage, "Credits", read_count(answer_at(answers, "usage", {"credits"})),
                  "credits");
    return usage;
}

} // namespace tessaline
