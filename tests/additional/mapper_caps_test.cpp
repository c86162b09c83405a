// The bounds the usage mappers keep on long lists and texts, with answers too long to record.

#include "additional/mappers/usage_mappers.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

using nlohmann::json;

TEST(UsageMapperCaps, FireworksSumsTheFirst5000LineItems) {
    const auto items_of = [](std::size_t count) {
        json items = json::array();
        for (std::size_t i = 0; i < count; ++i) {
            items.push_back({{"totalCost", {{"currencyCode", "USD"}, {"units", 1}}}});
        }
        return UsageAnswers{{"summary", {{"lineItems", items}}}};
    };
    const auto full = map_fireworks_usage(items_of(5'000));
    ASSERT_EQ(full.amounts.size(), 1U);
    EXPECT_EQ(full.amounts[0].value, 5'000.0);
    EXPECT_FALSE(full.notice->starts_with("Partial summary"));

    const auto longer = map_fireworks_usage(items_of(5'001));
    ASSERT_EQ(longer.amounts.size(), 1U);
    EXPECT_EQ(longer.amounts[0].value, 5'000.0);
    EXPECT_TRUE(longer.notice->starts_with(
        "Partial summary: some billing rows could not be interpreted. Fireworks rated"));
}

} // namespace
} // namespace tessaline
