/*
 * Reads a plan, usage percentages and dollar balances out of the display text of the "balance"
 * answer. map_amp_usage splits the text into lines, cleans each one and offers it to the
 * subscription, free and credits readers in that order until one accepts it. A reader returns
 * false before it touches the shared MappedUsage, which is what lets the next one try the same
 * line. Lines that no reader knows are skipped, and the notice is set only when some metric or
 * amount was found.
 */
#include "additional/mappers/usage_mappers.h"
#include "support/page_text.h"

#include "support/text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

// These bounds limit the work done on one answer: a longer text is refused whole, lines past the
// 64th are not read, and cleaned lines under 4 bytes skip the readers.
constexpr std::size_t kMaxDisplayTextBytes = 16'384;
constexpr std::size_t kMaxLines = 64;
constexpr std::size_t kMinLineBytes = 4;

constexpr std::string_view kBalanceNotice = page_text(
    "Read-only Amp balance RPC. Rounded renewal days and replenishment rates are not exact reset "
    "times.");

// The view points into the JSON string, so it is valid only while the answers stay alive and
// unchanged.
std::optional<std::string_view> text_member(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return std::string_view(value.get_ref<const std::string&>());
}

std::optional<std::string_view> balance_text(const UsageAnswers& answers) {
    auto text = text_member(answer_at(answers, "balance", {"result", "displayText"}));
    // The top-level member is tried only when the one under "result" is not a string; an empty
    // string there still wins.
    if (!text) {
        text = text_member(answer_at(answers, "balance", {"displayText"}));
    }
    if (text && text->size() > kMaxDisplayTextBytes) {
        return std::nullopt;
    }
    return text;
}

// The text after `prefix`, when `text` begins with it.
std::optional<std::string_view> after_prefix(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return std::nullopt;
    }
    return text.substr(prefix.size());
}

// The text between `prefix` at the start of `line` and the first " remaining" after it.
std::optional<std::string_view> before_remaining(std::string_view line, std::string_view prefix) {
    const auto rest = after_prefix(line, prefix);
    if (!rest) {
        return std::nullopt;
    }
    const auto end = rest->find(" remaining");
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return rest->substr(0, end);
}

// "<number>%" with a number from 0 to 100.
std::optional<double> percent_text(std::string_view text) {
    if (!text.ends_with('%')) {
        return std::nullopt;
    }
    // The digits go to read_count as a JSON string, so a number in text follows the same reading
    // rules as a count sent as a string.
    const auto number = read_count(nlohmann::json(text.substr(0, text.size() - 1)));
    if (!number || *number > 100.0) {
        return std::nullopt;
    }
    return number;
}

// "$<count>".
std::optional<double> dollar_text(std::string_view text) {
    const auto digits = after_prefix(trim_unicode_white_space(text), "$");
    if (!digits) {
        return std::nullopt;
    }
    return read_count(nlohmann::json(*digits));
}

// The first white-space-separated word of `text`.
std::string_view first_word(std::string_view text) {
    text = trim_unicode_white_space(text);
    // With no white space left, find_first_of gives npos and substr keeps the whole text.
    return trim_unicode_white_space(text.substr(0, text.find_first_of(" \t\n\v\f\r")));
}

// "Amp <plan> Subscription: <agent>% usage and <orb>% orb usage remaining".
bool read_subscription_line(std::string_view line, MappedUsage& usage) {
    const auto rest = after_prefix(line, "Amp ");
    if (!rest) {
        return false;
    }
    const auto marker = rest->find(" Subscription:");
    if (marker == std::string_view::npos) {
        return false;
    }
    // In "Amp Pro Subscription: 80% agent usage and 60% orb usage remaining" the plan is "Pro",
    // the agent share is the first word "80%", and the orb share is "60%".
    const std::string_view plan = rest->substr(0, marker);
    const std::string_view shares =
        rest->substr(marker + std::string_view(" Subscription:").size());
    const auto usage_and = shares.find(" usage and ");
    if (usage_and == std::string_view::npos) {
        return false;
    }
    const auto agent = percent_text(first_word(shares.substr(0, usage_and)));
    if (!agent) {
        return false;
    }
    const std::string_view orb_part =
        shares.substr(usage_and + std::string_view(" usage and ").size());
    const auto orb_end = orb_part.find(" orb usage remaining");
    if (orb_end == std::string_view::npos) {
        return false;
    }
    const auto orb = percent_text(trim_unicode_white_space(orb_part.substr(0, orb_end)));
    if (!orb) {
        return false;
    }
    // Nothing is written until both shares have parsed, so a half-matching line leaves no plan or
    // metric behind.
    usage.plan = display_text(nlohmann::json(plan));
    append_metric(usage, page_text("Agent usage"), used_from_remaining_percent(*agent),
                  std::nullopt);
    append_metric(usage, page_text("Orb usage"), used_from_remaining_percent(*orb), std::nullopt);
    return true;
}

// "Amp Free: $<balance>/$<allowance> remaining ...".
bool read_free_line(std::string_view line, MappedUsage& usage) {
    const auto amounts = before_remaining(line, "Amp Free:");
    if (!amounts) {
        return false;
    }
    const auto slash = amounts->find('/');
    if (slash == std::string_view::npos) {
        return false;
    }
    const auto balance = dollar_text(amounts->substr(0, slash));
    const auto allowance = dollar_text(amounts->substr(slash + 1));
    // A balance above the allowance is refused, because the used share computed below would come
    // out negative.
    if (!balance || !allowance || *balance > *allowance) {
        return false;
    }
    usage.plan = page_text("Free");
    append_usd_amount(usage, page_text("Free balance"), *balance);
    // The share is what has been spent: "$4/$10" gives (10 - 4) / 10 * 100 = 60. A zero allowance
    // keeps the balance row but skips the division.
    if (*allowance > 0.0) {
        append_metric(usage, page_text("Free allowance"),
                      (*allowance - *balance) / *allowance * 100.0, std::nullopt);
    }
    return true;
}

// "Individual credits: $<credits> remaining".
bool read_credits_line(std::string_view line, MappedUsage& usage) {
    const auto text = before_remaining(line, "Individual credits:");
    const auto credits = text ? dollar_text(*text) : std::nullopt;
    if (!credits) {
        return false;
    }
    append_usd_amount(usage, page_text("Individual credits"), *credits);
    return true;
}

// Drops each "**" pair, so "**Amp Free:** $4/$10 remaining" starts with the plain prefix the
// readers compare against. A single star stays: "***a" becomes "*a".
std::string without_bold_marks(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // At the last character compare sees just one byte, which cannot equal "**", so there is
        // no read past the end.
        if (line.compare(i, 2, "**") == 0) {
            ++i;
            continue;
        }
        out.push_back(line[i]);
    }
    return out;
}

} // namespace

MappedUsage map_amp_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    const auto text = balance_text(answers);
    if (!text) {
        return usage;
    }
    std::string_view rest = *text;
    for (std::size_t count = 0; count < kMaxLines; ++count) {
        const auto newline = rest.find('\n');
        // On the last line `newline` is npos, and substr then takes all that is left.
        std::string_view line = rest.substr(0, newline);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // `cleaned` owns its text for this pass only. The readers get views of it and must copy
        // whatever they keep.
        const std::string cleaned = without_bold_marks(trim_unicode_white_space(line));
        if (cleaned.size() >= kMinLineBytes && !read_subscription_line(cleaned, usage) &&
            !read_free_line(cleaned, usage)) {
            read_credits_line(cleaned, usage);
        }
        // This must come before remove_prefix: npos + 1 wraps to 0, so the last line would be read
        // again until the line limit ended the loop.
        if (newline == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(newline + 1);
    }
    if (!usage.metrics.empty() || !usage.amounts.empty()) {
        usage.notice = std::string(kBalanceNotice);
    }
    return usage;
}

} // namespace tessaline
