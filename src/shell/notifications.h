#pragma once

// Usage notifications: the notices the page's notification engine decided on, checked, worded in
// the current language and posted as one desktop notification; and the permission the page
// asks about, which on a Linux desktop is whether a notification server answers.

#include "platform/notifier.h"
#include "support/page_text.h"
#include "support/platform_texts.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline::shell {

inline constexpr std::string_view kChooseOneToThreeNoticesText =
    page_text("Choose one to three usage notifications.");
inline constexpr std::string_view kInvalidUsageNotificationText =
    page_text("Invalid usage notification.");
inline constexpr std::string_view kProviderUnderReviewText =
    page_text("This provider's read-only integration is still under review.");
inline constexpr std::string_view kNotificationsNotAllowedText =
    platform_text::notifications_not_allowed;
inline constexpr std::string_view kUsageNotificationNotQueuedText =
    page_text("The usage notification could not be queued.");
inline constexpr std::string_view kNotificationSettingsNotReadText =
    page_text("Notification settings could not be read.");
inline constexpr std::string_view kNotificationPermissionNotRequestedText =
    page_text("Notification permission could not be requested.");

enum class UsageNoticeKind : std::uint8_t { Low, Threshold, PaceClose, PaceRisk, Reset };

struct UsageNotice {
    std::string id;
    std::string provider_id;
    std::string metric_label;
    UsageNoticeKind kind = UsageNoticeKind::Low;
};

// Reads the "notices" argument: a list of objects with exactly the keys "id", "providerId",
// "metricLabel" and "kind" (a known kind), each a text. Anything else is the argument error of
// queue_usage_notification. The count is not checked here.
std::expected<std::vector<UsageNotice>, std::string>
read_usage_notices(const nlohmann::json& value);

// One notice line in the current language, or the text that refuses the notice.
std::expected<std::string, std::string> usage_notice_text(const UsageNotice& notice);

// The notification's body: one line per notice, a line equal to an earlier one dropped.
std::expected<std::string, std::string>
usage_notification_body(const std::vector<UsageNotice>& notices);

enum class NotificationPermission : std::uint8_t { Authorized, Unavailable };

std::string_view notification_permission_text(NotificationPermission permission);

// The permission: authorized when a notification server answers, unavailable when none is there;
// a server that does not answer in time gives its text.
std::expected<NotificationPermission, std::string>
read_notification_permission(platform::Notifier& notifier);

// Posts the notification of `id` and `body` in the current language's title.
std::expected<void, std::string>
post_usage_notification(platform::Notifier& notifier, std::string_view id, std::string_view body);

// queue_usage_notification's work after its argument was read.
std::expected<void, std::string> queue_usage_notification(platform::Notifier& notifier,
                                                          const std::vector<UsageNotice>& notices);

// request_notification_permission's work: no desktop asks the user, so the answer is the
// permission as it stands; `open_dialogs` counts the request as a dialog while it runs, so that
// the panel stays open, and is given back on every path.
std::expected<NotificationPermission, std::string>
ask_notification_permission(platform::Notifier& notifier, std::atomic<int>& open_dialogs);

} // namespace tessaline::shell
