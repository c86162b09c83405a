/*
 * Makes one metric per readable quota bucket, labelled with the shortened model name and, where
 * given, the token type. Buckets are not merged, so two with the same label stay two rows. The
 * notice is set even when there is no bucket array.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

constexpr std::size_t kMaxBuckets = 32;
constexpr std::size_t kModelCharacters = 32;
constexpr std::size_t kTokenTypeCharacters = 16;

constexpr std::string_view kQuotaNotice = page_text(
    "Gemini Code Assist quota for the supplied OAuth token and Cloud project. Model buckets "
    "remain separate. No inference, project onboarding or credential renewal.");

// The first `count` characters of UTF-8 `text`.
std::string_view first_characters(std::string_view text, std::size_t count) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so only other bytes count as starting a
    // character. The cut falls where the character after the last wanted one starts, and no
    // character is split: for "a\xC3\xA9b" and a count of 2, end stops at 3.
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        const bool starts_character = (static_cast<unsigned char>(text[end]) & 0xC0U) != 0x80U;
        if (starts_character && seen++ == count) {
            break;
        }
    }
    return text.substr(0, end);
}

} // namespace

MappedUsage map_gemini_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto& buckets = answer_at(answers, "quota", {"buckets"});
    if (buckets.is_array()) {
        // The cap counts array positions, so skipped buckets use it up too.
        const std::size_t count = std::min(buckets.size(), kMaxBuckets);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& bucket = buckets[i];
            const auto model = display_text(member_at(bucket, {"modelId"}));
            const auto remaining = read_signed(member_at(bucket, {"remainingFraction"}));
            // A fraction outside 0 to 1 drops the bucket instead of being clamped.
            if (!model || !remaining || *remaining < 0.0 || *remaining > 1.0) {
                continue;
            }
            std::string label(first_characters(*model, kModelCharacters));
            if (const auto token = display_text(member_at(bucket, {"tokenType"}))) {
                label += " \xC2\xB7 ";
                label += first_characters(*token, kTokenTypeCharacters);
            }
            // A remaining fraction of 0.25 becomes 75 percent used. An unreadable reset time still
            // leaves the metric in place.
            append_metric(usage, label, used_from_remaining_fraction(*remaining),
                          read_rfc3339_time(member_at(bucket, {"resetTime"})));
        }
    }
    usage.notice = std::string(kQuotaNotice);
    return usage;
}

} // namespace tessaline
