#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tessaline {

class JsonWriter;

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
    double used_percent = 0.0;                   // percent of the allowance used; 100 = all of it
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

// The compact JSON text of a snapshot, appended to `out`. Members keep their declared order;
// codexAccount and claudeExtraUsage are left out when absent. The command replies and the
// snapshot cache file share this one writer.
void serialize_snapshot(const Snapshot& snapshot, std::string& out);

// Writes the member "metrics" of the object being written. The additional providers' snapshot
// writer uses it too, so a window reads the same everywhere.
void serialize_metrics(JsonWriter& writer, const std::vector<Metric>& metrics);

// Reads a snapshot from a JSON value that was parsed with repeated member names refused.
// Members may come in any order and unknown ones are skipped; the error text is for logs only.
std::expected<Snapshot, std::string> deserialize_snapshot(const nlohmann::json& value);

// Sets the member "metrics" of a JSON object value under construction.
void value_put_metrics(nlohmann::json& object, const std::vector<Metric>& metrics);

// The snapshot as a JSON object value (members end up in byte order of their names), as the
// error reply carries it for its last snapshot.
nlohmann::json snapshot_to_value(const Snapshot& snapshot);

} // namespace tessaline
