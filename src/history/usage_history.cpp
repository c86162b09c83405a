/*
 * Turns a UsageHistory into one JSON text, written through a JsonWriter into a local string that
 * is returned at the end. Members come out in the order of the calls, so moving a call changes the
 * order the page relies on. Each key call is followed directly by its value, and each array or
 * object is closed after the loop that fills it.
 */
#include "history/usage_history.h"

#include "support/json.h"

namespace tessaline {

std::string serialize_usage_history(const UsageHistory& history) {
    std::string text;
    JsonWriter out(text);
    out.begin_object();
    serialize_string_field(out, "rateTableDate", history.rate_table_date);
    out.key("periodDays");
    out.u64(history.period_days);
    out.key("available");
    out.boolean(history.available);
    out.key("partial");
    out.boolean(history.partial);
    out.key("recordCount");
    out.u64(history.record_count);
    serialize_i64_field(out, "scannedAt", history.scanned_at);
    serialize_string_field(out, "today", history.today);
    // The field holds an optional string and the helper gets an optional view, so the value is
    // wrapped by hand; the view points into `history` and copies nothing.
    serialize_optional_string_field(out, "coverageStart",
                                    history.coverage_start
                                        ? std::optional<std::string_view>(*history.coverage_start)
                                        : std::nullopt);
    out.key("days");
    out.begin_array();
    // Days keep the order of the vector, as nothing is sorted here; an empty vector still gives
    // the member, with an empty array.
    for (const auto& day : history.days) {
        out.begin_object();
        serialize_string_field(out, "date", day.date);
        out.key("inputTokens");
        out.u64(day.input_tokens);
        out.key("cachedInputTokens");
        out.u64(day.cached_input_tokens);
        out.key("cacheWriteTokens");
        out.u64(day.cache_write_tokens);
        out.key("outputTokens");
        out.u64(day.output_tokens);
        out.key("totalTokens");
        out.u64(day.total_tokens);
        out.key("unpricedTokens");
        out.u64(day.unpriced_tokens);
        serialize_optional_f64_field(out, "estimatedCostUsd", day.estimated_cost_usd);
        // Model names become the keys here: an entry "a" with 5 tokens gives
        // "unpricedModels":{"a":5}.
        if (!day.unpriced_models.empty()) {
            out.key("unpricedModels");
            out.begin_object();
            for (const auto& [name, tokens] : day.unpriced_models) {
                out.key(name);
                out.u64(tokens);
            }
            out.end_object();
        }
        out.end_object();
    }
    out.end_array();
    out.key("models");
    out.begin_array();
    for (const auto& model : history.models) {
        out.begin_object();
        serialize_string_field(out, "name", model.name);
        out.key("totalTokens");
        out.u64(model.total_tokens);
        out.end_object();
    }
    out.end_array();
    out.end_object();
    return text;
}

} // namespace tessaline
