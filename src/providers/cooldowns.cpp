#include "providers/cooldowns.h"

#include "providers/json_integers.h"
#include "providers/store_file.h"
#include "support/hash.h"
#include "support/text.h"
#include "support/time.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <span>
#include <utility>

namespace tessaline {

namespace {

constexpr std::int64_t kMaxCooldownMs = static_cast<std::int64_t>(kMaxCooldownSeconds) * 1000;
constexpr std::size_t kCredentialHexLength = 64;

std::int64_t saturating_add(std::int64_t left, std::int64_t right) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(left, right, &sum)) {
        return right > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::string credential_of(const Fingerprint& fingerprint) {
    return hex_lower(sha256_digest(std::span<const std::uint8_t>(fingerprint)));
}

std::optional<Cooldowns::Entry> read_entry(const nlohmann::json& value) {
    const nlohmann::json* until = find_member(value, "until");
    const nlohmann::json* credential = find_member(value, "credential");
    if (until == nullptr || credential == nullptr || !credential->is_string()) {
        return std::nullopt;
    }
    const auto until_ms = json_exact_i64(*until);
    if (!until_ms) {
        return std::nullopt;
    }
    return Cooldowns::Entry{.until = *until_ms, .credential = credential->get<std::string>()};
}

void write_entry(JsonWriter& writer, const Cooldowns::Entry& entry) {
    serialize_i64_field(writer, "until", entry.until);
    serialize_string_field(writer, "credential", entry.credential);
}

// An optional "+" and one or more ASCII digits. A count too large for 64 bits is still a count:
// it saturates, so it waits the longest, not the default.
std::optional<std::uint64_t> parse_seconds_count(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::uint64_t clamp_retry_seconds(std::uint64_t seconds) {
    return std::clamp(seconds, kMinRetryAfterSeconds, kMaxCooldownSeconds);
}

} // namespace

Cooldowns load_cooldowns(std::optional<std::filesystem::path> path, const Clock& clock) {
    Cooldowns store;
    store.path = std::move(path);
    store.clock = &clock;
    if (!store.path) {
        return store;
    }
    store.entries =
        read_store_records<Cooldowns::Entry>(*store.path, kCooldownsMaxBytes, read_entry);
    if (retain_active_cooldowns(store, clock.now_ms())) {
        save_cooldowns(store);
    }
    return store;
}

bool retain_active_cooldowns(Cooldowns& store, std::int64_t now_ms) {
    const std::size_t before = store.entries.size();
    std::erase_if(store.entries, [now_ms](const auto& item) {
        const auto& [key, entry] = item;
        return key.size() > kMaxCooldownKeyBytes ||
               entry.credential.size() != kCredentialHexLength || entry.until <= now_ms;
    });
    // A clock set back, or a file from elsewhere, must not hold a provider back for days.
    const std::int64_t latest = saturating_add(now_ms, kMaxCooldownMs);
    bool shortened = false;
    for (auto& [key, entry] : store.entries) {
        if (entry.until > latest) {
            entry.until = latest;
            shortened = true;
        }
    }
    // More entries than the store ever keeps: start over rather than guess which ones matter.
    if (store.entries.size() > kMaxCooldowns) {
        store.entries.clear();
    }
    return shortened || store.entries.size() != before;
}

void save_cooldowns(const Cooldowns& store) {
    if (!store.path) {
        return;
    }
    write_store_file(store.path, write_store_text(store.entries, write_entry));
}

void record_cooldown(Cooldowns& store, std::string_view key, const Fingerprint& fingerprint,
                     std::uint64_t seconds) {
    const std::int64_t now_ms = store.clock->now_ms();
    retain_active_cooldowns(store, now_ms);
    auto existing = store.entries.find(key);
    if (existing == store.entries.end() && store.entries.size() >= kMaxCooldowns) {
        return;
    }
    std::string credential = credential_of(fingerprint);
    std::int64_t until = saturating_add(
        now_ms, static_cast<std::int64_t>(std::min(seconds, kMaxCooldownSeconds)) * 1000);
    if (existing != store.entries.end() && existing->second.credential == credential) {
        until = std::max(until, existing->second.until);
    }
    Cooldowns::Entry entry{.until = until, .credential = std::move(credential)};
    if (existing != store.entries.end()) {
        existing->second = std::move(entry);
    } else {
        store.entries.emplace(std::string(key), std::move(entry));
    }
    save_cooldowns(store);
}

std::optional<std::int64_t> active_cooldown_until(const Cooldowns& store, std::string_view key,
                                                  const Fingerprint& fingerprint) {
    auto it = store.entries.find(key);
    if (it == store.entries.end() || it->second.until <= store.clock->now_ms()) {
        return std::nullopt;
    }
    if (it->second.credential != credential_of(fingerprint)) {
        return std::nullopt;
    }
    return it->second.until;
}

void forget_cooldown(Cooldowns& store, std::string_view key) {
    auto it = store.entries.find(key);
    if (it == store.entries.end()) {
        return;
    }
    store.entries.erase(it);
    save_cooldowns(store);
}

std::uint64_t retry_after_seconds(std::optional<std::string_view> value, std::int64_t now_ms) {
    if (!value) {
        return kDefaultRetryAfterSeconds;
    }
    const std::string_view text = trim_unicode_white_space(*value);
    if (auto count = parse_seconds_count(text)) {
        return clamp_retry_seconds(*count);
    }
    if (auto date_ms = parse_rfc2822_ms(text)) {
        // A date in the past waits nothing (then the minimum); a far one saturates.
        std::int64_t wait_ms = 0;
        if (*date_ms > now_ms && __builtin_sub_overflow(*date_ms, now_ms, &wait_ms)) {
            wait_ms = std::numeric_limits<std::int64_t>::max();
        }
        // Whole seconds rounded up, so the provider is never asked before its own date.
        return clamp_retry_seconds(static_cast<std::uint64_t>(wait_ms / 1000) + 1);
    }
    return kDefaultRetryAfterSeconds;
}

} // namespace tessaline
