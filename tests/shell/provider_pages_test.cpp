// Which address a provider page opens, the check every address but the Codex usage page must
// pass, and open_provider_page as the page calls it: the opener waited for on a task worker.

#include "shell/command_registration.h"
#include "shell/provider_pages.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace tessaline::shell {
namespace {

TEST(ProviderPageAddressCheck, AcceptsOnlyPlainHttpsAddressesWithALowerCaseDottedHost) {
    struct Case {
        std::string_view address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://a.b.example/usage-page/x_y/", true},
        {"https://open.bigmodel.cn", true},
        {"https://Example.com/x", false},     // upper case in the host
        {"https://example.com/A-Z_ok", true}, // upper case in the path is fine
        {"https://example.com/x?tab=1", false},
        {"https://example.com/x#top", false},
        {"https://example.com:8443/x", false},
        {"https://user@example.com/x", false},
        {"https://example.com/a%20b", false},
        {"https://.example.com/x", false},
        {"https://example.com./x", false},
        {"https://-example.com/x", false},
        {"https://example.com-/x", false},
        {"https://localhost/x", false}, // no dot in the host
        {"https:///x.y", false},
        {"https://", false},
        {"http://example.com/x", false},
        {"HTTPS://example.com/x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(provider_page_address_allowed(c.address), c.allowed) << c.address;
    }
}

// Made-up addresses, so the expected results do not depend on the pages of the build. Only
// codex_usage carries a query, which the address check refuses, so a lookup that returns it shows
// the exemption at work.
constexpr ProviderPageAddresses kPages{
    .codex_usage = "https://codex.example/settings/usage?tab=overview",
    .codex_status = "https://status.codex.example/",
    .claude_usage = "https://claude.example/settings/usage",
    .claude_status = "https://status.claude.example/",
    .cursor_usage = "https://cursor.example/dashboard",
    .cursor_status = "https://status.cursor.example/",
    .repository = "https://code.example/tessaline/tessaline",
};

// The lookup matches both names exactly, case included, and a fixed page belongs to its own id:
// "repository" is found under "tessaline" but refused under "claude".
TEST(ProviderPageAddress, TakesFixedPagesAndCatalogDashboardsAndRefusesEverythingElse) {
    struct Case {
        std::string_view provider_id;
        std::string_view page;
        std::string_view expected; // empty: "Unknown provider page"
    };
    const Case cases[] = {
        // The Codex usage page keeps its query, refused anywhere else.
        {"codex", "usage", "https://codex.example/settings/usage?tab=overview"},
        {"codex", "status", "https://status.codex.example/"},
        {"claude", "usage", "https://claude.example/settings/usage"},
        {"claude", "status", "https://status.claude.example/"},
        {"cursor", "usage", "https://cursor.example/dashboard"},
        {"cursor", "status", "https://status.cursor.example/"},
        {"tessaline", "repository", "https://code.example/tessaline/tessaline"},
        {"tessaline", "usage", ""},
        {"claude", "repository", ""},
        {"Claude", "usage", ""},
        {"claude", "Usage", ""},
        // Catalog providers: the dashboard for "usage" only, whatever the provider's state.
        {"copilot", "usage", "https://github.com/settings/copilot"},
        {"duckai", "usage", "https://duck.ai"},
        {"copilot", "status", ""},
        {"muse", "usage", ""}, // no dashboard
        {"no-such-provider", "usage", ""},
        {"", "usage", ""},
    };
    for (const auto& c : cases) {
        const auto address = provider_page_address(c.provider_id, c.page, kPages);
        // The result holds either an address or an error text. Comparing with std::unexpected
        // matches only an error, so an address returned by mistake fails the row, and the other
        // branch fails on an error in the same way.
        if (c.expected.empty()) {
            EXPECT_EQ(address, std::unexpected(std::string(kUnknownProviderPageText)))
                << c.provider_id << " " << c.page;
        } else {
            EXPECT_EQ(address, std::string(c.expected)) << c.provider_id << " " << c.page;
        }
    }
}

TEST(ProviderPageAddress, RefusesAFixedPageThatFailsTheCheckExceptTheCodexUsagePage) {
    // A changed copy, so one fixed page can be made to fail the check while the shared table stays
    // as it is.
    ProviderPageAddresses pages = kPages;
    pages.claude_usage = "https://claude.example/settings/usage?tab=overview";
    // This address would fail the check twice, by its http scheme and by its query, yet it must
    // come back unchanged.
    pages.codex_usage = "http://codex.example/usage?x";
    EXPECT_EQ(provider_page_address("claude", "usage", pages),
              std::unexpected(std::string(kUnknownProviderPageText)));
    EXPECT_EQ(provider_page_address("codex", "usage", pages), "http://codex.example/usage?x");
}

TEST(ProviderPageAddress, TheBuildsOwnPagesPassTheCheck) {
    const auto& pages = built_in_provider_pages();
    for (const auto address : {pages.codex_status, pages.claude_usage, pages.claude_status,
                               pages.cursor_usage, pages.cursor_status, pages.repository}) {
        EXPECT_TRUE(provider_page_address_allowed(address)) << address;
    }
    // The Codex usage page is left out of the loop because it may carry a query, so only its
    // scheme is tested.
    EXPECT_TRUE(pages.codex_usage.starts_with("https://")) << pages.codex_usage;
}

// An opener that records what it was given and stays open until released.
class HeldOpener final : public platform::UrlOpener {
public:
    // Runs on a task worker. The address is recorded and announced before the wait, so a test can
    // see the open while it is still held. Waiting gives up the mutex, which lets release and
    // open_count take it meanwhile. Nothing resets released_, so once released, later calls do not
    // block.
    bool open_url(std::string_view address) override {
        std::unique_lock lock(mutex_);
        opened_.emplace_back(address);
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return fail_;
    }
    void release(bool fail) {
        // Both flags change under one lock, so a woken open_url cannot see the release without the
        // outcome that goes with it.
        std::lock_guard lock(mutex_);
        fail_ = fail;
        released_ = true;
        changed_.notify_all();
    }
    std::size_t open_count() {
        std::lock_guard lock(mutex_);
        return opened_.size();
    }
    // Returns a copy taken under the lock. There is no time limit: if the command never reaches
    // the opener, the test hangs here.
    std::vector<std::string> wait_for_open() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !opened_.empty(); });
        return opened_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> opened_;
    bool released_ = false;
    bool fail_ = false;
};

class InlineMainThread final : public platform::MainThread {
public:
    // Work runs on the calling thread before post returns. A command body that waited for the
    // opener itself would therefore block the test before it could call release.
    void post(std::function<void()> work) override { work(); }
};

class OpenProviderPageCommand : public ::testing::TestWithParam<bool> {
protected:
    OpenProviderPageCommand() {
        CommandBodies bodies;
        register_provider_page_command(bodies, opener, tasks);
        dispatcher = std::make_unique<Dispatcher>(std::move(bodies), main_thread, tasks);
    }

    // Dispatches a call; the future holds the page's envelope once the reply settles.
    std::future<std::string> call(std::string_view args_json) {
        // The promise is shared because the reply may settle on a worker after call has returned.
        // It takes one value only; a second set_value would throw.
        auto outcome = std::make_shared<std::promise<std::string>>();
        auto future = outcome->get_future();
        CommandCall command;
        command.name = "open_provider_page";
        command.args = nlohmann::json::parse(args_json);
        command.reply =
            make_reply([outcome](CommandOutcome o) { outcome->set_value(envelope_json(o)); });
        // A refused call is still expected to dispatch: its error arrives through the reply.
        EXPECT_TRUE(dispatcher->dispatch_command(std::move(command)));
        return future;
    }

    // Members are destroyed in reverse order, so the opener outlives the task pool whose workers
    // call it.
    HeldOpener opener;
    InlineMainThread main_thread;
    TaskPool tasks;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_P(OpenProviderPageCommand, ReturnsFromTheMainThreadAndSettlesWhenTheOpenerEnds) {
    const bool opener_fails = GetParam();
    // The main thread runs the body inline: dispatch returns while the opener is still open.
    auto reply = call(R"({"providerId":"copilot","page":"usage"})");
    EXPECT_EQ(opener.wait_for_open(),
              std::vector<std::string>{"https://github.com/settings/copilot"});
    // The opener is known to have been entered by now, so this timeout shows the reply waiting on
    // it and not a worker that is slow to start.
    EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    opener.release(opener_fails);
    EXPECT_EQ(reply.get(), opener_fails
                               ? R"({"ok":false,"error":"The provider page could not be opened"})"
                               : R"({"ok":true,"value":null})");
}

// Runs the test twice, with false and with true as the opener's failure.
INSTANTIATE_TEST_SUITE_P(OpenerOutcome, OpenProviderPageCommand, ::testing::Bool());

TEST_F(OpenProviderPageCommand, RefusesAnUnknownPageWithoutStartingTheOpener) {
    // Released in advance, so an opener started by mistake would return at once and show up in the
    // count below instead of hanging the test.
    opener.release(false);
    EXPECT_EQ(call(R"({"providerId":"copilot","page":"status"})").get(),
              R"({"ok":false,"error":"Unknown provider page"})");
    EXPECT_EQ(call(R"({"providerId":"codex"})").get(),
              R"({"ok":false,"error":"invalid args `page` for command `open_provider_page`: )"
              R"(command open_provider_page missing required key page"})");
    // Both replies have settled by now, so the count covers the unknown page as well as the
    // missing key.
    EXPECT_EQ(opener.open_count(), 0u);
}

} // namespace
} // namespace tessaline::shell
