#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// The three built-in providers, always listed in this order.
enum class CoreProvider { Claude, Codex, Cursor };

inline constexpr CoreProvider kCoreProviders[] = {CoreProvider::Claude, CoreProvider::Codex,
                                                  CoreProvider::Cursor};

// "claude", "codex" or "cursor".
std::string_view core_provider_id(CoreProvider provider);
// The provider of an id, compared exactly ("Claude" is not an id).
std::optional<CoreProvider> parse_core_provider(std::string_view id);

// One quota window.
struct Metric {
    std::string label;
    double used_percent = 0.0; // percent of the allowance used; 100 = all of it
    std::optional<std::int64_t> reset_at;        // ms since the Unix epoch
    std::optional<std::uint64_t> period_minutes; // length of the window

    bool operator==(const Metric&) const = default;
};

struct CodexCredits {
    std::optional<bool> has_credits;
    std::optional<bool> unlimited;
    std::optional<double> balance;

    bool operator==(const CodexCredits&) const = default;
};

struct CodexAccount {
    std::optional<CodexCredits> credits;
    std::optional<std::uint64_t> available_resets;
    std::optional<bool> included_usage_allowed;

    bool operator==(const CodexAccount&) const = default;
};

struct ClaudeExtraUsage {
    std::optional<double> spent;
    std::optional<double> monthly_limit;
    std::optional<std::string> currency;
    std::optional<std::uint32_t> decimal_places;

    bool operator==(const ClaudeExtraUsage&) const = default;
};

// One reading of a built-in provider. A plain value: copies are deep.
struct Snapshot {
    CoreProvider id = CoreProvider::Claude;
    std::string name;
    std::string plan;
    std::string color;
    std::string initials;
    std::optional<double> spend_today; // never filled by our readers; kept for the wire form
    std::vector<Metric> metrics;
    std::int64_t fetched_at = 0; // ms since the Unix epoch
    std::optional<CodexAccount> codex_account;
    std::optional<ClaudeExtraUsage> claude_extra_usage;

    bool operator==(const Snapshot&) const = default;
};

} // namespace tessaline
