/*
 * Converts a usage snapshot to and from JSON. Writing has two routes, one streaming text through a
 * JsonWriter and one building a nlohmann tree, and both use the same member names. Reading goes
 * from a parsed tree through ObjectReader, which remembers the first problem so that a record can
 * read its members in a row and check once. Nested records are read by their own functions, and a
 * failure in one of them fails the whole snapshot with its message.
 */
#include "providers/snapshot.h"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "providers/json_integers.h"
#include "support/json.h"

namespace tessaline {

namespace {

using Json = nlohmann::json;

// core_provider_id uses the enumerator's number as the index here, so the order must follow
// CoreProvider. A new provider needs its id in this table, or the lookup runs past the end.
constexpr std::string_view kProviderIds[] = {"claude", "codex", "cursor"};

std::optional<std::string> as_string(const Json& value) {
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

// Integers pass as well as fractions: 42 is read as 42.0.
std::optional<double> as_number(const Json& value) {
    return value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
}

std::optional<bool> as_bool(const Json& value) {
    return value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt;
}

// The range is checked before the cast, which would otherwise wrap: 4294967295 passes, while
// 4294967296 gives nothing instead of 0.
std::optional<std::uint32_t> as_u32(const Json& value) {
    const auto number = json_exact_u64(value);
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*number);
}

// Wrapping a pointer gives this the same optional-returning shape as the other converters without
// copying the array. The pointer is good only as long as the parsed document.
std::optional<const Json*> as_array(const Json& value) {
    return value.is_array() ? std::optional(&value) : std::nullopt;
}

constexpr std::string_view kString = "a string";
constexpr std::string_view kNumber = "a number";
constexpr std::string_view kBool = "a boolean";
constexpr std::string_view kI64 = "a signed 64-bit integer";
constexpr std::string_view kU64 = "an unsigned 64-bit integer";

// Reads the members of one JSON object. The first problem is kept and every later read gives
// nothing, so a record reader reads all its members and checks once at the end.
class ObjectReader {
public:
    // A value that is not an object fails at once, so the member reads that follow give nothing
    // and this message is the one reported.
    ObjectReader(const Json& value, std::string_view record) : value_(value), record_(record) {
        if (!value.is_object()) {
            error_ = fmt::format("{} is not an object", record_);
        }
    }

    // The message doubles as the failure flag, so a recorded problem must never have empty text.
    bool failed() const { return !error_.empty(); }
    std::unexpected<std::string> error() const { return std::unexpected(error_); }

    // The member's value, or nothing when it is missing or null.
    const Json* optional(const char* key) {
        // Null is folded into missing here, so the converting overload below never hands a null to
        // its converter.
        const Json* value = find(key);
        return value != nullptr && value->is_null() ? nullptr : value;
    }

    // The member's value; a missing member fails the record.
    const Json* required(const char* key) {
        // A null member counts as present and is returned as it is. In the converting overload the
        // converter then refuses it, so a null label is reported as not being a string rather than
        // as missing.
        const Json* value = find(key);
        // After an earlier failure the lookup also gives nullptr. Without the second test, that
        // would replace the first message with a misleading one about a missing member.
        if (value == nullptr && !failed()) {
            fail(key, "is missing");
        }
        return value;
    }

    // A missing or null member gives nothing; a value that `convert` refuses fails the record.
    template <class Convert>
    auto optional(const char* key, Convert convert, std::string_view what) {
        return converted(optional(key), key, convert, what);
    }

    // On failure this returns a default value, such as an empty string, 0 or a null pointer, so
    // that the caller can go on reading. The result means nothing until failed() has been checked.
    template <class Convert>
    auto required(const char* key, Convert convert, std::string_view what) {
        using Value = typename decltype(convert(value_))::value_type;
        return converted(required(key), key, convert, what).value_or(Value{});
    }

private:
    // Once a problem is recorded, lookups stop here, which is what keeps the first message in
    // place.
    const Json* find(const char* key) const {
        if (failed()) {
            return nullptr;
        }
        const auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }

    // A null pointer gives an empty result without a failure, since the caller has already decided
    // whether absence matters. A non-null pointer comes only from a lookup made before any
    // failure, so the call to fail cannot overwrite an earlier message.
    template <class Convert>
    auto converted(const Json* value, const char* key, Convert convert, std::string_view what) {
        decltype(convert(value_)) result;
        if (value != nullptr) {
            result = convert(*value);
            if (!result) {
                fail(key, fmt::format("is not {}", what));
            }
        }
        return result;
    }

    // For a metric without a label the text becomes: metric member "label" is missing.
    void fail(const char* key, std::string_view problem) {
        error_ = fmt::format("{} member \"{}\" {}", record_, key, problem);
    }

    // Both the value and the record name are borrowed, so they must outlive the reader.
    const Json& value_;
    std::string_view record_;
    std::string error_;
};

// Only types are checked: a usedPercent below 0 or above 100 is accepted as it stands.
std::expected<Metric, std::string> read_metric(const Json& value) {
    ObjectReader reader(value, "metric");
    Metric metric;
    metric.label = reader.required("label", as_string, kString);
    metric.used_percent = reader.required("usedPercent", as_number, kNumber);
    metric.reset_at = reader.optional("resetAt", json_exact_i64, kI64);
    metric.period_minutes = reader.optional("periodMinutes", json_exact_u64, kU64);
    if (reader.failed()) {
        return reader.error();
    }
    return metric;
}

// Each member may be missing or null, so an empty object is a valid record with nothing known.
std::expected<CodexCredits, std::string> read_codex_credits(const Json& value) {
    ObjectReader reader(value, "credits");
    CodexCredits credits;
    credits.has_credits = reader.optional("hasCredits", as_bool, kBool);
    credits.unlimited = reader.optional("unlimited", as_bool, kBool);
    credits.balance = reader.optional("balance", as_number, kNumber);
    if (reader.failed()) {
        return reader.error();
    }
    return credits;
}

std::expected<CodexAccount, std::string> read_codex_account(const Json& value) {
    ObjectReader reader(value, "codexAccount");
    CodexAccount account;
    // The nested record has its own reader, so its error is passed on directly. If the account
    // itself is not an object, this lookup gives nullptr, the block is skipped and the check at
    // the end reports the problem.
    if (const Json* credits = reader.optional("credits")) {
        auto read = read_codex_credits(*credits);
        if (!read) {
            return std::unexpected(std::move(read.error()));
        }
        account.credits = *read;
    }
    account.available_resets = reader.optional("availableResets", json_exact_u64, kU64);
    account.included_usage_allowed = reader.optional("includedUsageAllowed", as_bool, kBool);
    if (reader.failed()) {
        return reader.error();
    }
    return account;
}

std::expected<ClaudeExtraUsage, std::string> read_claude_extra_usage(const Json& value) {
    ObjectReader reader(value, "claudeExtraUsage");
    ClaudeExtraUsage extra;
    extra.spent = reader.optional("spent", as_number, kNumber);
    extra.monthly_limit = reader.optional("monthlyLimit", as_number, kNumber);
    extra.currency = reader.optional("currency", as_string, kString);
    // The converter refuses negative numbers and those above 32 bits, and the text given here is
    // what the failure message states as the accepted range.
    extra.decimal_places =
        reader.optional("decimalPlaces", as_u32, "an integer from 0 to 4294967295");
    if (reader.failed()) {
        return reader.error();
    }
    return extra;
}

// An absent number is written as an explicit null, so the key is present either way; the reader
// takes null and a missing key alike.
void put_optional_number(Json& object, const char* key, std::optional<double> value) {
    if (value) {
        value_put_number(object, key, *value);
    } else {
        object[key] = nullptr;
    }
}

void put_optional_bool(Json& object, const char* key, std::optional<bool> value) {
    // Both arms are made Json because the conditional operator needs a common type for a bool and
    // a null.
    object[key] = value ? Json(*value) : Json(nullptr);
}

Json codex_account_value(const CodexAccount& account) {
    Json object = Json::object();
    if (account.credits) {
        Json credits = Json::object();
        put_optional_bool(credits, "hasCredits", account.credits->has_credits);
        put_optional_bool(credits, "unlimited", account.credits->unlimited);
        put_optional_number(credits, "balance", account.credits->balance);
        object["credits"] = std::move(credits);
    } else {
        // Inside an account the credits key stays, as null, when there are none. The account
        // itself is left out of the snapshot when absent.
        object["credits"] = nullptr;
    }
    value_put_optional_u64(object, "availableResets", account.available_resets);
    put_optional_bool(object, "includedUsageAllowed", account.included_usage_allowed);
    return object;
}

Json claude_extra_usage_value(const ClaudeExtraUsage& extra) {
    Json object = Json::object();
    put_optional_number(object, "spent", extra.spent);
    put_optional_number(object, "monthlyLimit", extra.monthly_limit);
    value_put_optional_string(object, "currency", extra.currency);
    value_put_optional_u64(object, "decimalPlaces", extra.decimal_places);
    return object;
}

} // namespace

std::string_view core_provider_id(CoreProvider provider) {
    return kProviderIds[static_cast<std::size_t>(provider)];
}

// The match is exact and case-sensitive, so "Codex" gives nothing. Going through core_provider_id
// keeps the id table the single source for both directions.
std::optional<CoreProvider> parse_core_provider(std::string_view id) {
    for (const CoreProvider provider : kCoreProviders) {
        if (core_provider_id(provider) == id) {
            return provider;
        }
    }
    return std::nullopt;
}

void serialize_metrics(JsonWriter& writer, const std::vector<Metric>& metrics) {
    writer.key("metrics");
    writer.begin_array();
    for (const Metric& metric : metrics) {
        writer.begin_object();
        serialize_string_field(writer, "label", metric.label);
        writer.key("usedPercent");
        writer.f64(metric.used_percent);
        writer.key("resetAt");
        // An absent reset time is written as null, whereas an absent period leaves its key out.
        // Reading accepts both forms, but the tree built by value_put_metrics makes the same
        // distinction and should stay in step.
        if (metric.reset_at) {
            writer.i64(*metric.reset_at);
        } else {
            writer.null();
        }
        if (metric.period_minutes) {
            writer.key("periodMinutes");
            writer.u64(*metric.period_minutes);
        }
        writer.end_object();
    }
    writer.end_array();
}

// Member names here must agree with deserialize_snapshot and snapshot_to_value; a new member has
// to be added in all three to survive a round trip.
void serialize_snapshot(const Snapshot& snapshot, std::string& out) {
    JsonWriter writer(out);
    writer.begin_object();
    serialize_string_field(writer, "id", core_provider_id(snapshot.id));
    serialize_string_field(writer, "name", snapshot.name);
    serialize_string_field(writer, "plan", snapshot.plan);
    serialize_string_field(writer, "color", snapshot.color);
    serialize_string_field(writer, "initials", snapshot.initials);
    serialize_optional_f64_field(writer, "spendToday", snapshot.spend_today);
    serialize_metrics(writer, snapshot.metrics);
    serialize_i64_field(writer, "fetchedAt", snapshot.fetched_at);
    if (const auto& account = snapshot.codex_account) {
        writer.key("codexAccount");
        writer.begin_object();
        writer.key("credits");
        if (const auto& credits = account->credits) {
            writer.begin_object();
            serialize_optional_bool_field(writer, "hasCredits", credits->has_credits);
            serialize_optional_bool_field(writer, "unlimited", credits->unlimited);
            serialize_optional_f64_field(writer, "balance", credits->balance);
            writer.end_object();
        } else {
            writer.null();
        }
        serialize_optional_u64_field(writer, "availableResets", account->available_resets);
        serialize_optional_bool_field(writer, "includedUsageAllowed",
                                      account->included_usage_allowed);
        writer.end_object();
    }
    if (const auto& extra = snapshot.claude_extra_usage) {
        writer.key("claudeExtraUsage");
        writer.begin_object();
        serialize_optional_f64_field(writer, "spent", extra->spent);
        serialize_optional_f64_field(writer, "monthlyLimit", extra->monthly_limit);
        serialize_optional_string_field(writer, "currency", extra->currency);
        serialize_optional_u64_field(writer, "decimalPlaces", extra->decimal_places);
        writer.end_object();
    }
    writer.end_object();
}

std::expected<Snapshot, std::string> deserialize_snapshot(const Json& value) {
    ObjectReader reader(value, "snapshot");
    Snapshot snapshot;
    // The id stays text until the reader has been checked. Otherwise a missing id would arrive as
    // an empty string and be reported as an unknown provider.
    const std::string id = reader.required("id", as_string, kString);
    snapshot.name = reader.required("name", as_string, kString);
    snapshot.plan = reader.required("plan", as_string, kString);
    snapshot.color = reader.required("color", as_string, kString);
    snapshot.initials = reader.required("initials", as_string, kString);
    snapshot.spend_today = reader.optional("spendToday", as_number, kNumber);
    const Json* metrics = reader.required("metrics", as_array, "an array");
    snapshot.fetched_at = reader.required("fetchedAt", json_exact_i64, kI64);
    const Json* account = reader.optional("codexAccount");
    const Json* extra = reader.optional("claudeExtraUsage");
    // This check must come before the loop below: when metrics is missing or not an array, the
    // pointer is null and must not be dereferenced.
    if (reader.failed()) {
        return reader.error();
    }

    const auto provider = parse_core_provider(id);
    if (!provider) {
        return std::unexpected(fmt::format("unknown provider id \"{}\"", id));
    }
    snapshot.id = *provider;
    // An empty array is valid and leaves no metrics. One bad element rejects the whole snapshot
    // rather than being skipped, and order is kept.
    for (const Json& element : *metrics) {
        auto metric = read_metric(element);
        if (!metric) {
            return std::unexpected(std::move(metric.error()));
        }
        snapshot.metrics.push_back(std::move(*metric));
    }
    // A null pointer here means the member was missing or null, both of which leave the field
    // unset.
    if (account != nullptr) {
        auto read = read_codex_account(*account);
        if (!read) {
            return std::unexpected(std::move(read.error()));
        }
        snapshot.codex_account = std::move(*read);
    }
    if (extra != nullptr) {
        auto read = read_claude_extra_usage(*extra);
        if (!read) {
            return std::unexpected(std::move(read.error()));
        }
        snapshot.claude_extra_usage = std::move(*read);
    }
    return snapshot;
}

void value_put_metrics(Json& object, const std::vector<Metric>& metrics) {
    Json array = Json::array();
    for (const Metric& metric : metrics) {
        Json item = Json::object();
        value_put_string(item, "label", metric.label);
        value_put_number(item, "usedPercent", metric.used_percent);
        value_put_optional_i64(item, "resetAt", metric.reset_at);
        // The test keeps the key out when there is no period; resetAt is handed on whether it is
        // set or not.
        if (metric.period_minutes) {
            value_put_optional_u64(item, "periodMinutes", metric.period_minutes);
        }
        array.push_back(std::move(item));
    }
    // Assigning replaces any metrics the object already had.
    object["metrics"] = std::move(array);
}

// nlohmann::json sorts object keys, so the order of these calls does not affect the result.
Json snapshot_to_value(const Snapshot& snapshot) {
    Json object = Json::object();
    value_put_string(object, "id", core_provider_id(snapshot.id));
    value_put_string(object, "name", snapshot.name);
    value_put_string(object, "plan", snapshot.plan);
    value_put_string(object, "color", snapshot.color);
    value_put_string(object, "initials", snapshot.initials);
    put_optional_number(object, "spendToday", snapshot.spend_today);
    value_put_metrics(object, snapshot.metrics);
    value_put_fetched_at(object, snapshot.fetched_at);
    if (snapshot.codex_account) {
        object["codexAccount"] = codex_account_value(*snapshot.codex_account);
    }
    if (snapshot.claude_extra_usage) {
        object["claudeExtraUsage"] = claude_extra_usage_value(*snapshot.claude_extra_usage);
    }
    return object;
}

} // namespace tessaline
