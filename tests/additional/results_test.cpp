/*
 * Pins the exact JSON that snapshots and errors of additional providers turn into, so a renamed,
 * reordered or dropped member fails a test. One sample snapshot takes two routes: direct
 * serialization to text, which keeps a fixed member order, and conversion to a JSON value, whose
 * text has its members sorted by name. Errors take the value route and can carry a whole snapshot
 * inside them. The last test covers how a new snapshot is filled from a provider's spec and a
 * given time.
 */
#include "additional/results.h"

#include "support/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaline {
namespace {

// Filled so that the special cases of the output show up: a metric without a period, whose member
// is left out; a NaN amount, written as null; an unset currency, also null; and an empty unit,
// which stays an empty string.
AdditionalSnapshot sample_snapshot() {
    AdditionalSnapshot snapshot;
    snapshot.id = "deepseek";
    snapshot.name = "DeepSeek";
    snapshot.plan = "Pro";
    snapshot.metrics.push_back(Metric{.label = "Session",
                                      .used_percent = 12.5,
                                      .reset_at = 1'700'000'000'000,
                                      .period_minutes = std::nullopt});
    snapshot.amounts.push_back(
        Amount{.label = "Balance", .value = 4.25, .currency = "USD", .unit = ""});
    snapshot.amounts.push_back(Amount{.label = "Requests used",
                                      .value = std::numeric_limits<double>::quiet_NaN(),
                                      .currency = std::nullopt,
                                      .unit = "requests"});
    snapshot.fetched_at = 1'700'000'000'999;
    snapshot.notice = "Note";
    snapshot.warning = true;
    return snapshot;
}

TEST(AdditionalResults, ReplyFormKeepsDeclarationOrderAndWritesEveryMember) {
    // The unset plan and notice must still appear as null and the empty lists as [], so the
    // top-level members are the same as in a full snapshot.
    AdditionalSnapshot empty;
    empty.id = "x";
    empty.name = "X";
    empty.fetched_at = 5;
    EXPECT_EQ(serialize_additional_snapshot(empty),
              R"({"id":"x","name":"X","plan":null,"metrics":[],"amounts":[],"fetchedAt":5,)"
              R"("cached":false,"notice":null,"warning":false})");
    EXPECT_EQ(serialize_additional_snapshot(sample_snapshot()),
              R"({"id":"deepseek","name":"DeepSeek","plan":"Pro","metrics":[{"label":"Session",)"
              R"("usedPercent":12.5,"resetAt":1700000000000}],"amounts":[{"label":"Balance",)"
              R"("value":4.25,"currency":"USD","unit":""},{"label":"Requests used","value":null,)"
              R"("currency":null,"unit":"requests"}],"fetchedAt":1700000000999,"cached":false,)"
              R"("notice":"Note","warning":true})");
}

TEST(AdditionalResults, ValueFormAndErrorSortTheirMembers) {
    EXPECT_EQ(write_json_compact(additional_snapshot_to_value(sample_snapshot())),
              R"({"amounts":[{"currency":"USD","label":"Balance","unit":"","value":4.25},)"
              R"({"currency":null,"label":"Requests used","unit":"requests","value":null}],)"
              R"("cached":false,"fetchedAt":1700000000999,"id":"deepseek","metrics":[{"label":)"
              R"("Session","resetAt":1700000000000,"usedPercent":12.5}],"name":"DeepSeek",)"
              R"("notice":"Note","plan":"Pro","warning":true})");

    EXPECT_EQ(write_json_compact(additional_error_to_value(unavailable_additional_error("No."))),
              R"({"code":"unavailable","lastSnapshot":null,"message":"No.","retryAt":null})");

    AdditionalProviderError limited{.code = ErrorCode::RateLimited,
                                    .message = "Wait.",
                                    .retry_at = 42,
                                    .last_snapshot = sample_snapshot()};
    // Set on the nested copy to show that the snapshot inside an error keeps its own flag.
    limited.last_snapshot->cached = true;
    const auto value = additional_error_to_value(limited);
    EXPECT_EQ(value["code"], "rate_limited");
    EXPECT_EQ(value["retryAt"], 42);
    EXPECT_EQ(value["lastSnapshot"]["cached"], true);
    // The text alone can't tell a stored null from a NaN number, since nlohmann's dump prints both
    // as null; this looks at the stored type.
    EXPECT_TRUE(value["lastSnapshot"]["amounts"][1]["value"].is_null());
}

TEST(AdditionalResults, NewSnapshotCopiesTheCatalogNames) {
    ProviderSpec spec;
    spec.id = "openrouter";
    spec.name = "OpenRouter";
    const auto snapshot = new_additional_snapshot(spec, 1'234);
    EXPECT_EQ(snapshot.id, "openrouter");
    EXPECT_EQ(snapshot.name, "OpenRouter");
    EXPECT_EQ(snapshot.fetched_at, 1'234);
    EXPECT_FALSE(snapshot.cached);
    EXPECT_FALSE(snapshot.warning);
}

} // namespace
} // namespace tessaline
