// Every usage mapper against its table of recorded answers (tests/additional/fixtures/).

#include "mapper_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace tessaline {
namespace {

using testing::load_mapper_cases;
using testing::mapper_fixture_providers;

// Runs the recorded cases of each provider folder through run_usage_mapper, once for every id a
// case lists, and compares the result with the table: the exact failure text, or the plan, notice,
// warning and rows. The second test goes the other way, from the registered mappers to the tables,
// so that a mapper added without a case fails.
TEST(UsageMapperCases, EachCaseGivesItsRowsOrItsFailure) {
    for (const auto& provider : mapper_fixture_providers()) {
        for (const auto& item : load_mapper_cases(provider)) {
            for (const auto& id : item.ids) {
                const std::string context = item.name + " [" + id + "]";
                const auto result = run_usage_mapper(id, item.answers, item.now_ms);
                if (item.failure) {
                    EXPECT_EQ(result, std::unexpected(*item.failure)) << context;
                    continue;
                }
                // Stops the whole test, as the next line dereferences the result; later cases then
                // don't run.
                ASSERT_TRUE(result) << context << ": " << result.error();
                testing::expect_same_usage(*result, item.expected, context);
            }
        }
    }
}

TEST(UsageMapperCases, EveryMapperHasATable) {
    const auto providers = mapper_fixture_providers();
    std::set<std::string> covered;
    for (const auto& provider : providers) {
        for (const auto& item : load_mapper_cases(provider)) {
            // Collects ids rather than folder names, because one case can cover several mappers,
            // such as windsurf and devin.
            covered.insert(item.ids.begin(), item.ids.end());
        }
    }
    // The two command-line providers' mappers read what their tools print; they are tested with
    // their readers, through the fake tools.
    const std::set<std::string> read_through_tools{"byteplus", "qoder"};
    for (const auto& row : usage_mappers()) {
        EXPECT_NE(row.mapper, nullptr) << row.id;
        if (!read_through_tools.contains(std::string(row.id))) {
            EXPECT_TRUE(covered.contains(std::string(row.id))) << row.id;
        }
    }
}

} // namespace
} // namespace tessaline
