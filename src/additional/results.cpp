/*
 * Creates the snapshots and errors of additional providers and writes them as JSON. A snapshot
 * starts with its identity and read time, and the caller fills in the rest. It can be written as
 * text or built as a JSON value, the form that additional_error_to_value nests inside an error.
 * The two writers cover the same fields separately, so a change to one has to be repeated in the
 * other.
 */
#include "additional/results.h"

#include "support/json.h"

#include <utility>

namespace tessaline {

// Plan, metrics, amounts, notice and the flags keep their defaults; fetch_api_usage fills them in
// from the mapper's result, except `cached`.
AdditionalSnapshot new_additional_snapshot(const ProviderSpec& spec, std::int64_t now_ms) {
    AdditionalSnapshot snapshot;
    snapshot.id = spec.id;
    snapshot.name = spec.name;
    snapshot.fetched_at = now_ms;
    return snapshot;
}

// Carries no retry time, so fetch_api_usage records no cooldown for it and goes on to the next
// endpoint.
AdditionalProviderError unavailable_additional_error(std::string message) {
    return AdditionalProviderError{.code = ErrorCode::Unavailable,
                                   .message = std::move(message),
                                   .retry_at = std::nullopt,
                                   .last_snapshot = std::nullopt};
}

AdditionalResult additional_failure(std::string message) {
    return std::unexpected(unavailable_additional_error(std::move(message)));
}

// Members appear in the order of the calls below, starting with "id". Without amounts, "amounts"
// is still written, as an empty array.
std::string serialize_additional_snapshot(const AdditionalSnapshot& snapshot) {
    std::string out;
    JsonWriter writer(out);
    writer.begin_object();
    serialize_string_field(writer, "id", snapshot.id);
    serialize_string_field(writer, "name", snapshot.name);
    serialize_optional_string_field(writer, "plan", snapshot.plan);
    serialize_metrics(writer, snapshot.metrics);
    writer.key("amounts");
    writer.begin_array();
    for (const Amount& amount : snapshot.amounts) {
        writer.begin_object();
        serialize_string_field(writer, "label", amount.label);
        serialize_optional_f64_field(writer, "value", amount.value);
        serialize_optional_string_field(writer, "currency", amount.currency);
        serialize_string_field(writer, "unit", amount.unit);
        writer.end_object();
    }
    writer.end_array();
    serialize_i64_field(writer, "fetchedAt", snapshot.fetched_at);
    writer.key("cached");
    writer.boolean(snapshot.cached);
    serialize_optional_string_field(writer, "notice", snapshot.notice);
    writer.key("warning");
    writer.boolean(snapshot.warning);
    writer.end_object();
    return out;
}

// Unlike the text writer, the order of the calls does not matter here, since nlohmann sorts
// members by name: "amounts" comes out before "id".
nlohmann::json additional_snapshot_to_value(const AdditionalSnapshot& snapshot) {
    nlohmann::json value = nlohmann::json::object();
    value_put_string(value, "id", snapshot.id);
    value_put_string(value, "name", snapshot.name);
    value_put_optional_string(value, "plan", snapshot.plan);
    value_put_metrics(value, snapshot.metrics);
    nlohmann::json amounts = nlohmann::json::array();
    for (const Amount& amount : snapshot.amounts) {
        nlohmann::json row = nlohmann::json::object();
        value_put_string(row, "label", amount.label);
        value_put_number(row, "value", amount.value);
        value_put_optional_string(row, "currency", amount.currency);
        value_put_string(row, "unit", amount.unit);
        amounts.push_back(std::move(row));
    }
    value["amounts"] = std::move(amounts);
    value_put_fetched_at(value, snapshot.fetched_at);
    value["cached"] = snapshot.cached;
    value_put_optional_string(value, "notice", snapshot.notice);
    value["warning"] = snapshot.warning;
    return value;
}

nlohmann::json additional_error_to_value(const AdditionalProviderError& error) {
    nlohmann::json value = nlohmann::json::object();
    value_put_string(value, "code", error_code_text(error.code));
    value_put_string(value, "message", error.message);
    value_put_optional_i64(value, "retryAt", error.retry_at);
    // The key is present in either case: without a last snapshot its value is null, which is what
    // a default-built nlohmann value holds.
    value["lastSnapshot"] =
        error.last_snapshot ? additional_snapshot_to_value(*error.last_snapshot) : nlohmann::json();
    return value;
}

} // namespace tessaline
