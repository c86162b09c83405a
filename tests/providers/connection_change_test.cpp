// The waiting side of a connection change against the real registry, with a page that answers
// through finish_connection_change from its own thread.

#include "providers/connection_change.h"

#include "fixtures/scripted_page.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessaline {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedPage;
using Answer = ScriptedPage::Answer;

constexpr std::string_view kUnavailable = "connection_settings_unavailable";

TEST(ConfirmConnectionChange, WithoutAChannelGoesAheadWithoutAsking) {
    PendingConnectionChanges registry(7);
    std::optional<platform::CallbackChannel> ready;
    EXPECT_TRUE(confirm_connection_change(ready, registry));
    // No id was taken.
    EXPECT_EQ(registry.next_change_id(), 7u);
}

TEST(ConfirmConnectionChange, SendsTheIdWithANullSnapshotAndGoesAheadOnSaved) {
    PendingConnectionChanges registry(41);
    auto page = std::make_shared<ScriptedPage>(registry, Answer::saved);
    auto ready = page->channel();
    EXPECT_TRUE(confirm_connection_change(ready, registry));
    EXPECT_EQ(page->messages(), std::vector<std::string>{R"({"id":41,"snapshot":null})"});
}

TEST(ConfirmConnectionChange, EveryOtherEndingIsUnavailable) {
    const struct {
        const char* name;
        Answer answer;
    } cases[] = {
        {"saved false", Answer::not_saved},
        {"no answer within the wait", Answer::never},
        {"the page cannot be reached", Answer::unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PendingConnectionChanges registry(5);
        auto page = std::make_shared<ScriptedPage>(registry, c.answer);
        auto ready = page->channel();
        // Saved false must end the wait at once; a test run that takes the full 30 s here
        // points at a waiter that ignores it.
        const auto wait = c.answer == Answer::never ? 50ms : kConnectionChangeWait;
        EXPECT_EQ(confirm_connection_change(ready, registry, wait),
                  std::unexpected(std::string(kUnavailable)));
        // The entry is gone: a late answer for the id is refused.
        EXPECT_EQ(registry.finish_connection_change(5, true),
                  std::unexpected(std::string(kUnavailable)));
    }
}

TEST(ConfirmConnectionChange, ConcurrentChangesGetTheirOwnIdsAndAnswers) {
    PendingConnectionChanges registry;
    auto saving = std::make_shared<ScriptedPage>(registry, Answer::saved);
    auto refusing = std::make_shared<ScriptedPage>(registry, Answer::not_saved);
    // Both wait at the same time: each page answers only once both messages are out.
    std::atomic<int> sent{0};
    const auto both_sent = [&] {
        ++sent;
        while (sent.load() < 2) {
            std::this_thread::yield();
        }
    };
    saving->before_answer(both_sent);
    refusing->before_answer(both_sent);

    std::expected<void, std::string> first;
    std::expected<void, std::string> second;
    std::thread one([&] {
        auto ready = saving->channel();
        first = confirm_connection_change(ready, registry);
    });
    std::thread two([&] {
        auto ready = refusing->channel();
        second = confirm_connection_change(ready, registry);
    });
    one.join();
    two.join();
    EXPECT_TRUE(first);
    EXPECT_EQ(second, std::unexpected(std::string(kUnavailable)));
    ASSERT_EQ(saving->messages().size(), 1u);
    ASSERT_EQ(refusing->messages().size(), 1u);
    EXPECT_NE(saving->messages()[0], refusing->messages()[0]);
    // A second answer for an id that was answered already is refused.
    EXPECT_FALSE(registry.finish_connection_change(1, true));
    EXPECT_FALSE(registry.finish_connection_change(2, true));
}

} // namespace
} // namespace tessaline
