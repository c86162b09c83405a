/*
 * Runs the installed tool twice and turns its answer into percentage rows. read_byteplus_usage
 * finds the tool, asks for its sign-in state, and asks for the usage plan once that state says
 * signed in; a failure at either step comes back as text for the user. map_byteplus_usage starts
 * no process: it walks the plan's items, keeps the subscribed ones whose product it knows, and has
 * map_periods add a row per accepted period to one shared MappedUsage. Unusable entries are
 * skipped one at a time, so the remaining ones still show.
 */
#include "additional/cli/byteplus.h"
#include "support/page_text.h"

#include <string_view>

namespace tessaline {

namespace {

constexpr std::string_view kNoArkCliMessage =
    page_text("Install the official BytePlus Ark CLI and sign in there before connecting.");
constexpr std::string_view kSignedOutMessage = page_text(
    "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a login flow.");
constexpr std::string_view kByteplusNotice = page_text(
    "BytePlus Coding Plan quota from the active Ark CLI identity. Personal and bound team-seat "
    "windows stay separate; no admin seat sweep or dollar/token estimate. The CLI manages its "
    "sign-in; Tessaline never changes the profile or starts login.");

// Both caps bound the rows whatever the tool sends: at most 8 items of 8 periods, so 64 rows.
// Entries past a cap are dropped without a warning.
constexpr std::size_t kMaxItems = 8;
constexpr std::size_t kMaxPeriods = 8;

std::optional<std::string_view> owner_label(const nlohmann::json& product) {
    if (is_json_text(product, "coding-plan")) {
        return page_text("Personal");
    }
    if (is_json_text(product, "coding-plan-team")) {
        return page_text("Team seat");
    }
    return std::nullopt;
}

std::optional<std::string_view> window_label(const nlohmann::json& label) {
    if (is_json_text(label, "weekly")) {
        return page_text("Weekly");
    }
    if (is_json_text(label, "session")) {
        return page_text("Session");
    }
    if (is_json_text(label, "monthly")) {
        return page_text("Monthly");
    }
    return std::nullopt;
}

void map_periods(MappedUsage& usage, std::string_view owner, const nlohmann::json& periods) {
    if (!periods.is_array()) {
        return;
    }
    for (std::size_t i = 0; i < periods.size() && i < kMaxPeriods; ++i) {
        const nlohmann::json& period = periods[i];
        const auto window = window_label(member_at(period, {"label"}));
        // An unknown window label is passed over without a warning, unlike a bad percentage below.
        if (!window) {
            continue;
        }
        const auto percent = read_number(member_at(period, {"percent"}));
        // A percentage of exactly 100 is kept, while 100.5 or an unreadable one sets the warning
        // and loses just this period.
        if (!percent || !passes_count(*percent) || *percent > 100.0) {
            usage.warning = true;
            continue;
        }
        usage.metrics.push_back(Metric{
            .label = std::string(owner) + " \u00b7 " + std::string(*window),
            .used_percent = *percent / 100.0 * 100.0,
            .reset_at = read_rfc3339_time(member_at(period, {"reset_at"})),
            .period_minutes = std::nullopt,
        });
    }
}

} // namespace

std::expected<nlohmann::json, std::string> read_byteplus_usage(const CliSearchContext& tools) {
    const auto program = find_cli(tools, {"arkcli"}, {".local/bin", ".arkcli-bp/bin"});
    if (!program) {
        return std::unexpected(program.error());
    }
    // The search itself worked but met no tool; a search that failed has already returned its own
    // text above.
    if (!*program) {
        return std::unexpected(std::string(kNoArkCliMessage));
    }
    auto status = run_cli_json(tools, **program, {"auth", "status", "--format", "json"});
    if (!status) {
        return status;
    }
    // The status command can succeed while nobody is signed in, so the flag decides; a value that
    // is not a boolean counts as signed out.
    const auto& logged_in = member_at(*status, {"logged_in"});
    if (!logged_in.is_boolean() || !logged_in.get<bool>()) {
        return std::unexpected(std::string(kSignedOutMessage));
    }
    return run_cli_json(tools, **program, {"usage", "plan", "--format", "json"});
}

MappedUsage map_byteplus_usage(const UsageAnswers& answers) {
    MappedUsage usage;
    // An answer for another tenant gives an empty result, without rows, warning or notice.
    if (!is_json_text(answer_at(answers, "quota", {"viewer", "tenant"}), "byteplus")) {
        return usage;
    }
    const auto& items = answer_at(answers, "quota", {"items"});
    if (items.is_array()) {
        for (std::size_t i = 0; i < items.size() && i < kMaxItems; ++i) {
            const nlohmann::json& item = items[i];
            const auto& error = member_at(item, {"error"});
            if (error.is_string() && !error.get_ref<const std::string&>().empty()) {
                usage.warning = true;
                continue;
            }
            const auto& subscribed = member_at(item, {"subscribed"});
            // An item without a subscription is a normal answer, so it is left out without a
            // warning.
            if (!subscribed.is_boolean() || !subscribed.get<bool>()) {
                continue;
            }
            const auto owner = owner_label(member_at(item, {"product"}));
            if (!owner) {
                continue;
            }
            map_periods(usage, *owner, member_at(item, {"periods"}));
        }
    }
    usage.notice = std::string(kByteplusNotice);
    return usage;
}

} // namespace tessaline
