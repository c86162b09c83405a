/*
 * Turns the arguments of one command into what the status item shows: a badge, a label and a
 * tooltip. JSON is first read strictly into TrayStatus values, which then pass the rules for
 * providers and values, and only after that are texts built from them. The status item is changed
 * last, so bad arguments leave the old display as it was. The badge and label helpers rely on this
 * order and do not report errors themselves.
 */
#include "shell/tray_summary.h"

#include "providers/catalog/catalog.h"
#include "support/text.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace tessaline::shell {
namespace {

constexpr std::string_view kCommand = "set_tray_summary";
constexpr std::string_view kWarningSuffix = " \u26A0";

// The order matters: an array status is read by position, and read_values picks its fields by
// these same indexes.
constexpr std::array<std::string_view, 6> kStatusKeys = {"provider", "remaining", "value",
                                                         "cached",   "demo",      "warning"};

bool built_in(std::string_view provider) {
    return provider == "claude" || provider == "codex" || provider == "cursor";
}

// The providers whose mark stands for their name: their readings go without it.
bool has_tray_mark(std::string_view provider) {
    // A mark does not make a provider built in: "opencode" goes without its name but must still be
    // a ready catalog entry in tray_value_text.
    return built_in(provider) || provider == "opencode";
}

// Reads one status from either JSON shape. Both shapes are reduced to six pointers in key order,
// so a single routine checks the values and stops at the first fault. The reader keeps only a view
// of the argument's key, whose text must outlive it.
class StatusReader {
public:
    explicit StatusReader(std::string_view key) : key_(key) {}

    std::expected<TrayStatus, std::string> read(const nlohmann::json& value) {
        if (value.is_object()) {
            return read_object(value);
        }
        if (value.is_array()) {
            return read_array(value);
        }
        return fail(type_mismatch_detail(value, "a tray status"));
    }

private:
    std::expected<TrayStatus, std::string> read_object(const nlohmann::json& object) {
        // Names are checked before any value, so an object with a misspelt field reports that
        // field even when "provider" is missing too.
        for (const auto& [name, unused] : object.items()) {
            bool known = false;
            for (auto key : kStatusKeys) {
                known = known || name == key;
            }
            if (!known) {
                return fail(fmt::format("unknown field `{}`, expected one of `provider`, "
                                        "`remaining`, `value`, `cached`, `demo`, `warning`",
                                        name));
            }
        }
        // The pointer leads into `object` itself, so it is good only while the caller's JSON
        // lives; null means the field is absent.
        auto member = [&object](std::string_view name) -> const nlohmann::json* {
            auto found = object.find(name);
            return found == object.end() ? nullptr : &*found;
        };
        std::array<const nlohmann::json*, 6> values{};
        for (std::size_t index = 0; index < kStatusKeys.size(); ++index) {
            values[index] = member(kStatusKeys[index]);
        }
        return read_values(values);
    }

    std::expected<TrayStatus, std::string> read_array(const nlohmann::json& array) {
        if (array.size() != 5 && array.size() != 6) {
            return fail(fmt::format("invalid length {}, expected a tray status of 5 or 6 values",
                                    array.size()));
        }
        // With five values the last slot stays null, which reads as no warning. A JSON null inside
        // the array is not a null pointer: at "cached" it gives a type mismatch, not a missing
        // field.
        std::array<const nlohmann::json*, 6> values{};
        for (std::size_t index = 0; index < array.size(); ++index) {
            values[index] = &array[index];
        }
        return read_values(values);
    }

    // The six values in key order; null pointers for absent ones.
    std::expected<TrayStatus, std::string>
    read_values(const std::array<const nlohmann::json*, 6>& values) {
        TrayStatus status;
        const nlohmann::json* provider = values[0];
        if (provider == nullptr) {
            return missing("provider");
        }
        if (!provider->is_string()) {
            return fail(type_mismatch_detail(*provider, "a string"));
        }
        status.provider = provider->get<std::string>();

        if (const nlohmann::json* remaining = values[1];
            remaining != nullptr && !remaining->is_null()) {
            // Both signed and unsigned integers pass; a number stored as floating point, such as
            // 50.0, does not.
            if (!remaining->is_number_integer()) {
                return fail(type_mismatch_detail(*remaining, "an integer from 0 to 255 or null"));
            }
            // The number is compared in the signedness it is stored with, so nothing is converted
            // before the range is known: 255 passes, 256 and -1 fail. Values from 101 to 255 are
            // still accepted here and refused later by tray_value_text.
            const bool in_range =
                remaining->is_number_unsigned()
                    ? remaining->get<std::uint64_t>() <= 255
                    : remaining->get<std::int64_t>() >= 0 && remaining->get<std::int64_t>() <= 255;
            if (!in_range) {
                return fail(fmt::format("invalid value: integer `{}`, expected an integer from 0 "
                                        "to 255 or null",
                                        remaining->dump()));
            }
            // The range check above makes this narrowing lossless.
            status.remaining = static_cast<std::uint8_t>(remaining->get<std::int64_t>());
        }

        if (const nlohmann::json* value = values[2]; value != nullptr && !value->is_null()) {
            if (!value->is_string()) {
                return fail(type_mismatch_detail(*value, "a string or null"));
            }
            // An empty text is accepted at this stage; tray_value_text refuses it.
            status.value = value->get<std::string>();
        }

        // A required flag must be present and boolean. An optional one may also be null or absent,
        // and both count as false.
        auto flag = [this](const nlohmann::json* value, std::string_view name,
                           bool required) -> std::expected<bool, std::string> {
            if (value == nullptr || (!required && value->is_null())) {
                if (required) {
                    return missing(name);
                }
                return false;
            }
            if (!value->is_boolean()) {
                return fail(
                    type_mismatch_detail(*value, required ? "a boolean" : "a boolean or null"));
            }
            return value->get<bool>();
        };
        auto cached = flag(values[3], "cached", true);
        if (!cached) {
            return std::unexpected(cached.error());
        }
        auto demo = flag(values[4], "demo", true);
        if (!demo) {
            return std::unexpected(demo.error());
        }
        auto warning = flag(values[5], "warning", false);
        if (!warning) {
            return std::unexpected(warning.error());
        }
        status.cached = *cached;
        status.demo = *demo;
        status.warning = *warning;
        return status;
    }

    std::unexpected<std::string> missing(std::string_view field) {
        return fail(fmt::format("missing field `{}`", field));
    }

    // Every error of the reader passes through here, so each names the command and the argument it
    // came from.
    std::unexpected<std::string> fail(std::string_view detail) {
        return std::unexpected(argument_error_text(kCommand, key_, detail));
    }

    std::string_view key_;
};

// What a square icon slot shows of `status`: the percentage without its sign, so that the
// digits can be drawn as large as the slot allows, or the value text. The status has passed
// tray_value_text.
platform::TrayBadge tray_badge(const std::optional<TrayStatus>& status) {
    // Without a status the badge keeps its default members.
    platform::TrayBadge badge;
    if (!status) {
        return badge;
    }
    if (status->remaining) {
        // A remaining of 42 gives the text "42" and the fraction 0.42.
        badge.text = fmt::format("{}", *status->remaining);
        badge.remaining = *status->remaining / 100.0;
    } else {
        badge.text = status->value.value_or("");
    }
    badge.alpha = status->cached ? kTrayCachedAlpha : 1.0;
    return badge;
}

// The label of one reading: its title without the space that keeps a title off its icon.
std::string tray_single_label(std::string_view title) {
    // " 42%" becomes "42%". For an empty or all-space title the search returns npos; clamping it
    // to the size makes substr return an empty text where it would otherwise throw.
    return std::string(title.substr(std::min(title.find_first_not_of(' '), title.size())));
}

// The label of several readings: "Demo " when any of them is demo, their texts, then "+N" for
// the providers left out. The readings have passed tray_item_text.
std::string tray_strip_label(const std::vector<TrayStatus>& items, std::uint8_t more,
                             const MenuBarCatalog& catalog, const NativeStrings& strings) {
    std::string label;
    for (const auto& status : items) {
        // The demo label is written once at the front, however many readings are demo.
        if (status.demo) {
            label = std::string(strings.demo_label) + " ";
            break;
        }
    }
    for (const auto& status : items) {
        // Comparing addresses finds the first element without a counter; it works because the loop
        // variable is a reference into `items`.
        if (&status != &items.front()) {
            label += kTrayLabelSeparator;
        }
        // The fallback to an empty text would hide a refused reading, which is why
        // set_tray_summary checks each one beforehand.
        label += tray_item_text(status, catalog).value_or("");
    }
    if (more > 0) {
        label += kTrayLabelSeparator;
        label += fmt::format("+{}", more);
    }
    return label;
}

} // namespace

std::expected<TrayStatus, std::string> read_tray_status(const nlohmann::json& value,
                                                        std::string_view key) {
    return StatusReader(key).read(value);
}

std::optional<MenuBarCatalogEntry> provider_catalog_entry(std::string_view id) {
    auto spec = find_provider_spec(id);
    if (!spec) {
        return std::nullopt;
    }
    const ProviderSpec& entry = *spec;
    return MenuBarCatalogEntry{.name = entry.name, .ready = entry.state == "ready"};
}

// Checks a reading and gives its bare value. Exactly one of `remaining` and `value` must be set:
// 42 alone gives "42%", a text alone is returned unchanged, and both or neither is an error.
std::expected<std::string, std::string> tray_value_text(const TrayStatus& status,
                                                        const MenuBarCatalog& catalog) {
    if (!built_in(status.provider)) {
        // Providers that are not built in need a ready catalog entry; an empty catalog function
        // counts as knowing none.
        auto entry = catalog ? catalog(status.provider) : std::nullopt;
        if (!entry || !entry->ready) {
            return std::unexpected(std::string(kUnknownMenuBarProviderText));
        }
    }
    if (!status.value) {
        // The reader lets through anything that fits a byte, so the percentage limit is enforced
        // here.
        if (!status.remaining || *status.remaining > 100) {
            return std::unexpected(std::string(kInvalidMenuBarValueText));
        }
        return fmt::format("{}%", *status.remaining);
    }
    const std::string& value = *status.value;
    // The length is counted in characters, not bytes, so the limit does not depend on how the text
    // is encoded.
    if (status.remaining || value.empty() || count_characters(value) > kMaxTrayValueCharacters ||
        has_control_character(value)) {
        return std::unexpected(std::string(kInvalidMenuBarValueText));
    }
    return value;
}

std::expected<std::string, std::string> tray_status_title(const TrayStatus& status,
                                                          const MenuBarCatalog& catalog,
                                                          const NativeStrings& strings) {
    auto value = tray_value_text(status, catalog);
    if (!value) {
        return value;
    }
    // The leading space keeps the title off the icon; tray_single_label removes it again. A demo
    // reading of 42 with a warning gives a space, the demo label, "42%" and the warning sign.
    std::string title = " ";
    if (status.demo) {
        title += strings.demo_label;
        title += ' ';
    }
    title += *value;
    // A cached reading is old news: a warning about it would only repeat an old one.
    if (status.cached) {
        title += strings.cached_suffix;
    } else if (status.warning) {
        title += kWarningSuffix;
    }
    return title;
}

// Gives one reading's part of a strip. Unlike the title it has no leading space, demo label or
// cached suffix; tray_strip_label adds the demo label for the whole strip.
std::expected<std::string, std::string> tray_item_text(const TrayStatus& status,
                                                       const MenuBarCatalog& catalog) {
    auto value = tray_value_text(status, catalog);
    if (!value) {
        return value;
    }
    std::string text;
    if (!has_tray_mark(status.provider)) {
        // The mark stands for the name where there is one; tray_value_text has made sure this
        // is a ready catalog provider.
        if (auto entry = catalog ? catalog(status.provider) : std::nullopt) {
            text += entry->name;
            text += ' ';
        }
    }
    text += *value;
    // A cached reading shows no warning, as in tray_status_title.
    if (status.warning && !status.cached) {
        text += kWarningSuffix;
    }
    return text;
}

// Reads the JSON first, then checks lengths, values and counts, and touches the item only when all
// of that has passed. The order of the checks decides which error is returned when several
// arguments are wrong.
std::expected<void, std::string> set_tray_summary(platform::StatusItem* item,
                                                  const SetTraySummaryArguments& arguments,
                                                  const MenuBarCatalog& catalog,
                                                  const NativeStrings& strings) {
    std::optional<TrayStatus> status;
    if (!arguments.status.is_null()) {
        auto read = read_tray_status(arguments.status, "status");
        if (!read) {
            return std::unexpected(read.error());
        }
        status = std::move(*read);
    }
    std::vector<TrayStatus> items;
    if (!arguments.items.is_null()) {
        if (!arguments.items.is_array()) {
            return std::unexpected(argument_error_text(
                kCommand, "items", type_mismatch_detail(arguments.items, "a sequence or null")));
        }
        // A null `items` means no list, but a null element inside the list is an error, since it
        // is neither an object nor an array.
        for (const auto& element : arguments.items) {
            auto read = read_tray_status(element, "items");
            if (!read) {
                return std::unexpected(read.error());
            }
            items.push_back(std::move(*read));
        }
    }
    const std::uint8_t more = arguments.more.value_or(0);

    // The limit covers the caller's summary alone, without the tooltip prefix added below.
    if (count_characters(arguments.summary) > kMaxTraySummaryCharacters) {
        return std::unexpected(std::string(kTraySummaryTooLongText));
    }
    const std::string tooltip = arguments.summary.empty()
                                    ? std::string(kTrayDefaultTooltip)
                                    : std::string(kTrayTooltipPrefix) + arguments.summary;
    // The title is made even when a strip will be shown, so an invalid `status` fails the call in
    // either form.
    std::string title;
    if (status) {
        auto made = tray_status_title(*status, catalog, strings);
        if (!made) {
            return std::unexpected(made.error());
        }
        title = std::move(*made);
    }
    // Refusing `more` without items also guarantees that the strip branch below has a first item
    // to take.
    if (items.size() > kMaxTrayItems || more > kMaxTrayMore || (more > 0 && items.empty())) {
        return std::unexpected(std::string(kInvalidMenuBarProvidersText));
    }
    // The texts are thrown away: this pass only makes a bad reading fail before the status item
    // changes.
    for (const auto& entry : items) {
        if (auto text = tray_item_text(entry, catalog); !text) {
            return std::unexpected(text.error());
        }
    }
    // Checked after the arguments, so bad arguments report their own error even when there is no
    // status item.
    if (item == nullptr) {
        return std::unexpected(std::string(kTrayUnavailableText));
    }

    // Two items, or one item with `more` at 3, make a strip. One item with `more` at 0 does not,
    // and the display then comes from `status` alone.
    const bool strip = items.size() >= 2 || more > 0;
    if (strip) {
        // A square slot has room for one reading: the one the page shows by default.
        const auto badge = tray_badge(status ? status : std::optional<TrayStatus>(items.front()));
        if (!item->set_reading(badge, tray_strip_label(items, more, catalog, strings))) {
            return std::unexpected(std::string(kMenuBarProvidersFailedText));
        }
    } else {
        // With no reading, or a provider without a mark, the application icon is needed, so its
        // absence is reported before anything is drawn.
        const bool needs_app_icon = !status || !has_tray_mark(status->provider);
        if (needs_app_icon && !item->has_app_icon()) {
            return std::unexpected(std::string(kApplicationIconMissingText));
        }
        if (!item->set_reading(tray_badge(status), tray_single_label(title))) {
            return std::unexpected(std::string(kMenuBarIconFailedText));
        }
    }
    // The tooltip comes last; if it is refused, the new reading stays in place although the call
    // reports failure.
    if (!item->set_tooltip(tooltip)) {
        return std::unexpected(std::string(kTrayTooltipFailedText));
    }
    return {};
}

} // namespace tessaline::shell
