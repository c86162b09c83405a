#include "providers/failure_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tessaline {
namespace {

constexpr std::string_view kText = "A failure text of this test alone.";

// Declares kText three times, with two kinds, and writes what the table then says.
[[noreturn]] void declare_with_two_kinds_and_report() {
    const FailureText first{kText, FailureKind::SignIn};
    const FailureText same{kText, FailureKind::SignIn};
    const FailureText unrelated{"Another failure text of this test.", FailureKind::Other};
    const bool none_before = conflicting_failure_texts().empty();
    const FailureText conflicting{kText, FailureKind::Other};
    const FailureText once_more{kText, FailureKind::CliMissing};
    std::string conflicts;
    for (const std::string_view text : conflicting_failure_texts()) {
        conflicts += std::string(text) + "|";
    }
    std::fprintf(stderr, "none before: %d; conflicts: %s; kind kept: %d\n", none_before,
                 conflicts.c_str(), declared_failure_kind(kText) == FailureKind::SignIn);
    std::exit(0);
}

// A text declared twice with different kinds is recorded once as a conflict and keeps the kind
// it was first declared with; declared again with the same kind it is no conflict. The texts are
// declared in a process of their own (a death test's), so that the table of this one, which
// another test checks for conflicts, never holds them.
TEST(FailureTextDeathTest, ATextDeclaredWithTwoKindsIsRecordedOnceAsAConflict) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(declare_with_two_kinds_and_report(), ::testing::ExitedWithCode(0),
                "none before: 1; conflicts: A failure text of this test alone\\.\\|; kind kept: 1");
}

} // namespace
} // namespace tessaline
