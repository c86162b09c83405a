#pragma once

#include "platform/status_item.h"
#include "shell/dispatcher.h"
#include "shell/native_strings.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline::shell {

// ---- Texts the page receives when it sends a summary we cannot show ----------------------

inline constexpr std::string_view kTraySummaryTooLongText = "Tray summary is too long";
inline constexpr std::string_view kUnknownMenuBarProviderText = "Unknown menu-bar provider";
inline constexpr std::string_view kInvalidMenuBarValueText = "Invalid menu-bar value";
inline constexpr std::string_view kInvalidMenuBarProvidersText = "Invalid menu-bar providers";
inline constexpr std::string_view kTrayUnavailableText = "Tray is unavailable";
inline constexpr std::string_view kApplicationIconMissingText = "Application icon is missing";
inline constexpr std::string_view kMenuBarIconFailedText = "The menu-bar icon could not be updated";
inline constexpr std::string_view kMenuBarProvidersFailedText =
    "The menu-bar providers could not be updated";
inline constexpr std::string_view kTrayTooltipFailedText = "The tray tooltip could not be updated";

// ---- Bounds and layout -------------------------------------------------------------------

// The tooltip carries the whole summary; the page keeps it short, this is the hard stop.
inline constexpr std::size_t kMaxTraySummaryCharacters = 1024;
inline constexpr std::size_t kMaxTrayValueCharacters = 48;
inline constexpr std::size_t kMaxTrayItems = 5;
inline constexpr std::uint8_t kMaxTrayMore = 99;
inline constexpr std::string_view kTrayTooltipPrefix = "Tessaline · ";
inline constexpr std::string_view kTrayDefaultTooltip = "Tessaline";
// Between the readings of a strip in its plain-text label.
inline constexpr std::string_view kTrayLabelSeparator = " \u00B7 ";

// How much of its colour a cached reading keeps.
inline constexpr double kTrayCachedAlpha = 0.45;

// ---- One reading -------------------------------------------------------------------------

// One menu-bar reading as the page sends it: a percentage left or a short text instead.
struct TrayStatus {
    std::string provider;
    std::optional<std::uint8_t> remaining;
    std::optional<std::string> value;
    bool cached = false;
    bool demo = false;
    bool warning = false;

    bool operator==(const TrayStatus&) const = default;
};

// What the tray needs to know of a provider that is not built in: its name and whether it is
// ready to be shown. None when the catalog has no such provider or cannot be read.
struct MenuBarCatalogEntry {
    std::string name;
    bool ready = false;
};
using MenuBarCatalog = std::function<std::optional<MenuBarCatalogEntry>(std::string_view id)>;

// The provider catalog of this build as the menu bar sees it.
std::optional<MenuBarCatalogEntry> provider_catalog_entry(std::string_view id);

// Reads a reading: an object with the keys provider, remaining, value, cached, demo and
// warning (nothing else), or the same values as an array of five or six. The error is the
// dispatcher's argument error for `key`.
std::expected<TrayStatus, std::string> read_tray_status(const nlohmann::json& value,
                                                        std::string_view key);

// The text a reading shows: "42%" or its value text; the rejection when the provider is not
// shown in the menu bar or the reading is malformed.
std::expected<std::string, std::string> tray_value_text(const TrayStatus& status,
                                                        const MenuBarCatalog& catalog);
// The title of a single reading: " 42%", " Demo 42% (cached)", " 42% ⚠".
std::expected<std::string, std::string> tray_status_title(const TrayStatus& status,
                                                          const MenuBarCatalog& catalog,
                                                          const NativeStrings& strings);
// The text of one reading in a strip: "42%", "Kimi 7%" (a catalog provider has no mark, so
// its name goes first), "3% ⚠".
std::expected<std::string, std::string> tray_item_text(const TrayStatus& status,
                                                       const MenuBarCatalog& catalog);

// The set_tray_summary command: checks everything first, so that a refused summary leaves the
// status item as it was, then redraws it. `item` is null while there is no status item.
std::expected<void, std::string> set_tray_summary(platform::StatusItem* item,
                                                  const SetTraySummaryArguments& arguments,
                                                  const MenuBarCatalog& catalog,
                                                  const NativeStrings& strings);

} // namespace tessaline::shell
