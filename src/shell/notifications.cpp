/*
 * Turns the page's list of usage notices into one desktop notification. The JSON is first read
 * into typed notices; these are then checked, worded from the current language's record and joined
 * into a body, which is posted under the id of the first notice. The body is built before the
 * notification server is contacted, so one refused notice means nothing is posted. Failures travel
 * back as texts in std::expected, and no state is kept here between calls.
 */
#include "shell/notifications.h"

#include "providers/catalog/catalog.h"
#include "shell/dispatcher.h"
#include "shell/native_strings.h"
#include "support/platform_texts.h"
#include "support/text.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace tessaline::shell {
namespace {

constexpr std::string_view kCommand = "queue_usage_notification";
constexpr std::string_view kNoticesKey = "notices";
constexpr std::size_t kNoticeIdLength = 64;
constexpr std::size_t kMetricLabelLimit = 64;
constexpr std::size_t kMostNotices = 3;

// Matched by exact spelling, so "Low" is refused. A new kind needs a row here with the array size
// raised, its name in read_notice's error text and a case in notice_phrase.
constexpr std::array<std::pair<std::string_view, UsageNoticeKind>, 5> kKinds = {{
    {"low", UsageNoticeKind::Low},
    {"threshold", UsageNoticeKind::Threshold},
    {"pace_close", UsageNoticeKind::PaceClose},
    {"pace_risk", UsageNoticeKind::PaceRisk},
    {"reset", UsageNoticeKind::Reset},
}};

std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

std::unexpected<std::string> malformed(std::string_view detail) {
    return std::unexpected(argument_error_text(kCommand, kNoticesKey, detail));
}

std::expected<UsageNotice, std::string> read_notice(const nlohmann::json& value) {
    if (!value.is_object()) {
        return malformed(type_mismatch_detail(value, "struct UsageNotice"));
    }
    // The order matters: texts[i] below receives the value of keys[i], so texts[3] is the kind and
    // the first three are moved into the notice's fields.
    constexpr std::array<std::string_view, 4> keys = {"id", "providerId", "metricLabel", "kind"};
    for (const auto& [key, member] : value.items()) {
        if (std::ranges::find(keys, key) == keys.end()) {
            return malformed(fmt::format(
                "unknown field `{}`, expected one of `id`, `providerId`, `metricLabel`, `kind`",
                key));
        }
    }
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto member = value.find(keys[i]);
        if (member == value.end()) {
            return malformed(fmt::format("missing field `{}`", keys[i]));
        }
        if (!member->is_string()) {
            return malformed(type_mismatch_detail(*member, "a string"));
        }
        texts[i] = member->get<std::string>();
    }
    const auto kind = std::ranges::find(kKinds, texts[3], &decltype(kKinds)::value_type::first);
    if (kind == kKinds.end()) {
        return malformed(fmt::format("unknown variant `{}`, expected one of `low`, `threshold`, "
                                     "`pace_close`, `pace_risk`, `reset`",
                                     texts[3]));
    }
    return UsageNotice{.id = std::move(texts[0]),
                       .provider_id = std::move(texts[1]),
                       .metric_label = std::move(texts[2]),
                       .kind = kind->second};
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The UTF-8 test comes first, so the later tests run only on well-formed text. Trimming serves the
// emptiness test alone: surrounding spaces still count toward the limit of 64 and stay in the
// shown line.
bool metric_label_allowed(std::string_view label) {
    return is_valid_utf8(label) && !trim_unicode_white_space(label).empty() &&
           count_characters(label) <= kMetricLabelLimit && !has_control_character(label);
}

std::expected<std::string, std::string> provider_display_name(std::string_view provider_id) {
    // These three ids are answered before the catalog lookup, so the state recorded there is not
    // consulted for them; any other id must be found and be "ready".
    if (provider_id == "claude") {
        return "Claude";
    }
    if (provider_id == "codex") {
        return "Codex";
    }
    if (provider_id == "cursor") {
        return "Cursor";
    }
    const auto entry = find_provider_spec(provider_id);
    if (!entry) {
        return std::unexpected(entry.error());
    }
    if (entry->get().state != "ready") {
        return fail(kProviderUnderReviewText);
    }
    return entry->get().name;
}

std::string_view notice_phrase(const NativeStrings& strings, UsageNoticeKind kind) {
    switch (kind) {
    case UsageNoticeKind::Low:
        return strings.notice_low;
    case UsageNoticeKind::Threshold:
        return strings.notice_threshold;
    case UsageNoticeKind::PaceClose:
        return strings.notice_pace_close;
    case UsageNoticeKind::PaceRisk:
        return strings.notice_pace_risk;
    case UsageNoticeKind::Reset:
        return strings.notice_reset;
    }
    return strings.notice_low;
}

// `text` with "&", "<", ">", '"' and "'" written as entities, for a server that reads markup.
std::string markup_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The output is never rescanned, so the "&" of an inserted entity is not escaped again. Going
    // byte by byte suits UTF-8, whose multi-byte characters contain no ASCII bytes.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::expected<std::vector<UsageNotice>, std::string>
read_usage_notices(const nlohmann::json& value) {
    if (!value.is_array()) {
        return malformed(type_mismatch_detail(value, "a sequence"));
    }
    std::vector<UsageNotice> notices;
    for (const auto& element : value) {
        auto notice = read_notice(element);
        // The first bad element ends the read and the notices gathered so far are dropped. An
        // empty list succeeds here; queue_usage_notification refuses it.
        if (!notice) {
            return std::unexpected(notice.error());
        }
        notices.push_back(std::move(*notice));
    }
    return notices;
}

std::expected<std::string, std::string> usage_notice_text(const UsageNotice& notice) {
    // The id must be exactly 64 hex digits, in either letter case. These checks run before the
    // provider lookup, so a notice with both a bad id and an unknown provider gets the
    // invalid-notification text.
    if (notice.id.size() != kNoticeIdLength || !std::ranges::all_of(notice.id, is_hex_digit) ||
        !metric_label_allowed(notice.metric_label)) {
        return fail(kInvalidUsageNotificationText);
    }
    const auto name = provider_display_name(notice.provider_id);
    if (!name) {
        return std::unexpected(name.error());
    }
    // One record serves both the template and the phrase, so a language change during the call
    // cannot mix two languages in a line.
    const NativeStrings& strings = native_strings();
    return fill_template(strings.notice_template,
                         {{"name", *name},
                          {"label", notice.metric_label},
                          {"message", notice_phrase(strings, notice.kind)}});
}

std::expected<std::string, std::string>
usage_notification_body(const std::vector<UsageNotice>& notices) {
    std::vector<std::string> lines;
    for (const auto& notice : notices) {
        auto line = usage_notice_text(notice);
        if (!line) {
            return std::unexpected(line.error());
        }
        // Compares the finished wording, not the ids: notices with different ids but the same
        // provider, label and kind make one line. Lines A, B, A give A then B, in order of first
        // appearance.
        if (std::ranges::find(lines, *line) == lines.end()) {
            lines.push_back(std::move(*line));
        }
    }
    std::string body;
    for (const auto& line : lines) {
        if (!body.empty()) {
            body.push_back('\n');
        }
        body += line;
    }
    return body;
}

std::string_view notification_permission_text(NotificationPermission permission) {
    return permission == NotificationPermission::Authorized ? "authorized" : "unavailable";
}

std::expected<NotificationPermission, std::string>
read_notification_permission(platform::Notifier& notifier) {
    const auto server = notifier.server();
    if (server) {
        return NotificationPermission::Authorized;
    }
    // Only a timeout is an error, since it leaves unknown whether a server is there; every other
    // fault becomes the ordinary answer Unavailable.
    if (server.error() == platform::NotifierFault::timed_out) {
        return fail(platform_text::notification_server_unresponsive);
    }
    return NotificationPermission::Unavailable;
}

std::expected<void, std::string>
post_usage_notification(platform::Notifier& notifier, std::string_view id, std::string_view body) {
    // Asked anew for each post, because the answer also says whether the body is read as markup.
    const auto server = notifier.server();
    if (!server) {
        return fail(server.error() == platform::NotifierFault::timed_out
                        ? platform_text::notification_server_unresponsive
                        : kNotificationsNotAllowedText);
    }
    // Provider names and labels may hold "<" or "&": a server that reads markup must show them
    // as written.
    const std::string shown = server->body_markup ? markup_escaped(body) : std::string(body);
    const auto posted = notifier.notify(id, native_strings().notification_title, shown);
    if (!posted) {
        return fail(posted.error() == platform::NotifierFault::timed_out
                        ? platform_text::usage_notification_unconfirmed
                        : platform_text::usage_notification_refused);
    }
    return {};
}

std::expected<void, std::string> queue_usage_notification(platform::Notifier& notifier,
                                                          const std::vector<UsageNotice>& notices) {
    if (notices.empty() || notices.size() > kMostNotices) {
        return fail(kChooseOneToThreeNoticesText);
    }
    const auto body = usage_notification_body(notices);
    if (!body) {
        return std::unexpected(body.error());
    }
    // The first notice's id stands for the whole notification. The count check above makes front()
    // valid, and building the body has already checked the id's form.
    return post_usage_notification(notifier, notices.front().id, *body);
}

std::expected<NotificationPermission, std::string>
ask_notification_permission(platform::Notifier& notifier, std::atomic<int>& open_dialogs) {
    // Raises the count on construction and lowers it on destruction, so an exception cannot leave
    // it raised. Copying is deleted because a copy's destructor would subtract a second time.
    struct DialogHold {
        std::atomic<int>& count;
        explicit DialogHold(std::atomic<int>& c) : count(c) { count.fetch_add(1); }
        ~DialogHold() { count.fetch_sub(1); }
        DialogHold(const DialogHold&) = delete;
        DialogHold& operator=(const DialogHold&) = delete;
    } hold(open_dialogs);
    return read_notification_permission(notifier);
}

} // namespace tessaline::shell
