/*
 * Runs read_keychain_password against a fake lookup tool and checks how the tool's output, exit
 * and timing become a secret or an error text. Each FakeSecretTool maps service names to scripted
 * behaviour, and its tool() supplies what the reader launches. It also records every run, so tests
 * can inspect the arguments and the process id after the read has returned. The last test uses a
 * program path that does not exist instead of the fake.
 */
#include "providers/keychain_read.h"

#include "support/process.h"

#include "fixtures/fake_secret_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kNotFound =
    "No accessible keyring sign-in was found. Sign in to the provider app first.";
constexpr std::string_view kTooLong = "The keyring returned an unsupported sign-in.";

using testing::FakeSecretTool;

TEST(KeychainRead, AnswersFromTheToolsOutput) {
    struct Case {
        const char* name;
        nlohmann::json item;
        std::expected<std::string, std::string> expected;
    };
    // The limit counts raw bytes before trimming: one space plus 65,536 filler bytes is 65,537 and
    // is refused, although trimming would bring it back to the limit. The bytes that are not UTF-8
    // are given in hex because JSON text cannot carry them raw; 0xE9 opens a three-byte sequence,
    // and 0x6C is no continuation byte. For a failing exit or a signal, the partial output must
    // not reach the caller.
    const Case cases[] = {
        {"a trailing line feed is trimmed", {{"out", "s3cret-pass\n"}}, "s3cret-pass"},
        {"Unicode white space is trimmed, inner space kept",
         {{"out", "\xC2\xA0 pass word\xE3\x80\x80\n"}},
         "pass word"},
        {"only white space is an empty secret, not an error", {{"out", " \n\t"}}, ""},
        {"exactly the limit is accepted", {{"out_fill", 65'536}}, std::string(65'536, 'a')},
        {"one byte over the limit, even white space, is refused",
         {{"out", " "}, {"out_fill", 65'536}},
         std::unexpected(std::string(kTooLong))},
        // The tool is not left blocked on a full pipe: its exit comes long before the deadline.
        {"a huge answer is refused as such, not as a time-out",
         {{"out_fill", 4 * 1024 * 1024}},
         std::unexpected(std::string(kTooLong))},
        {"a secret that is not UTF-8 cannot be read",
         {{"out_hex", "e96c6c65"}},
         std::unexpected(std::string("The keyring sign-in could not be read."))},
        {"output with a failing exit is not used",
         {{"out", "partial"}, {"exit", 44}},
         std::unexpected(std::string(kNotFound))},
        {"death by a signal",
         {{"out", "partial"}, {"signal", SIGKILL}},
         std::unexpected(std::string(kNotFound))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecretTool store({{"Cursor Safe Storage", c.item}});
        EXPECT_EQ(read_keychain_password("Cursor Safe Storage", store.tool()), c.expected);
    }
}

TEST(KeychainRead, RunsTheLookupWithTheServiceAsOneArgument) {
    FakeSecretTool store({{"Cursor Safe Storage", {{"out", "pw"}}}});
    const auto tool = store.tool();

    EXPECT_EQ(read_keychain_password("Cursor Safe Storage", tool), "pw");
    // The fake has no entry for this service, so the lookup fails like a missing item, yet the run
    // is still recorded and counted below.
    EXPECT_EQ(read_keychain_password("cursor-access-token", tool),
              std::unexpected(std::string(kNotFound)));

    const auto runs = store.runs();
    ASSERT_EQ(runs.size(), 2U);
    // The service name contains spaces and must arrive as one argv entry. Splitting it on spaces
    // would give six entries instead of four.
    const std::vector<std::string> first{tool.program.string(), "lookup", "service",
                                         "Cursor Safe Storage"};
    EXPECT_EQ(runs[0]["argv"].get<std::vector<std::string>>(), first);
    EXPECT_EQ(runs[1]["argv"].back(), "cursor-access-token");
}

TEST(KeychainRead, AToolThatHangsIsKilledAtTheDeadline) {
    // The fake sleeps for ten minutes, far beyond the five-second limit set below, so only the
    // deadline can end this read in reasonable time.
    FakeSecretTool store({{"Cursor Safe Storage", {{"out", "late"}, {"sleep_ms", 600'000}}}});
    auto tool = store.tool();
    // Long enough for the tool to be running when it passes, even on a loaded machine.
    tool.time_limit = 5s;

    EXPECT_EQ(
        read_keychain_password("Cursor Safe Storage", tool),
        std::unexpected(std::string(
            "Keyring access timed out. Allow access when your desktop asks, then try again.")));

    // Killed and reaped: the process is gone, not left running or as a zombie.
    const auto runs = store.runs();
    ASSERT_EQ(runs.size(), 1U);
    const auto pid = runs[0]["pid"].get<pid_t>();
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still counts as
    // existing, so ESRCH shows that the child was reaped as well as killed. errno has to be read
    // before another call can change it.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// A tool that cannot be launched has its own error text, distinct from the one for a tool that ran
// and found nothing.
TEST(KeychainRead, AMissingToolCannotBeStarted) {
    SecretLookupTool tool;
    tool.program = "/nonexistent/secret-tool";
    EXPECT_EQ(read_keychain_password("Cursor Safe Storage", tool),
              std::unexpected(std::string("The keyring could not be accessed.")));
}

} // namespace
} // namespace tessaline
