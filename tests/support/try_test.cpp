#include "support/try.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tessaline {
namespace {

std::expected<int, std::string> number(bool ok, int value) {
    if (!ok) {
        return std::unexpected("no number " + std::to_string(value));
    }
    return value;
}

// Sums the steps' numbers; `reached` records which steps ran.
std::expected<int, std::string> sum(const std::vector<bool>& steps, std::vector<int>& reached) {
    int total = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        reached.push_back(static_cast<int>(i));
        total += TRY(number(steps[i], static_cast<int>(i) + 1));
    }
    return total;
}

TEST(Try, YieldsTheValueOrReturnsTheFirstError) {
    struct Case {
        std::vector<bool> steps;
        std::expected<int, std::string> result;
        std::vector<int> reached;
    };
    const Case cases[] = {
        {{}, 0, {}},
        {{true, true, true}, 6, {0, 1, 2}},
        {{false, true}, std::unexpected("no number 1"), {0}},
        {{true, false, false}, std::unexpected("no number 2"), {0, 1}}, // nothing after it runs
    };
    for (const auto& c : cases) {
        std::vector<int> reached;
        EXPECT_EQ(sum(c.steps, reached), c.result);
        EXPECT_EQ(reached, c.reached);
    }
}

std::expected<void, int> step(bool ok) {
    if (!ok) {
        return std::unexpected(7);
    }
    return {};
}

std::expected<std::unique_ptr<int>, int> owned(bool ok) {
    TRY(step(ok)); // a void result yields nothing
    return std::make_unique<int>(42);
}

// The error converts to the caller's error type; a value that can only be moved is moved out.
std::expected<int, long> unwrap(bool ok) {
    const std::unique_ptr<int> value = TRY(owned(ok));
    return *value;
}

TEST(Try, PassesVoidResultsMoveOnlyValuesAndConvertibleErrors) {
    EXPECT_EQ(unwrap(true), 42);
    EXPECT_EQ(unwrap(false), std::unexpected(7L));
}

} // namespace
} // namespace tessaline
