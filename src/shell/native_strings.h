#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaline::shell {

// The languages of the texts the shell draws itself, in table order. The page reports its own
// language through `set_language`; until then every text is English.
enum class Language : std::uint8_t { En, Fr, Ar, Es, Ja, PtBr, De };

inline constexpr std::size_t kLanguageCount = 7;

// The language of a code exactly as the page sends it ("en", "fr", "ar", "es", "ja", "pt-BR",
// "de"); letter case matters and "pt" alone is not a language here.
std::optional<Language> parse_language(std::string_view code);
std::string_view language_code(Language language);

// Every text the shell shows without the page: menu entries, title marks, update and file
// dialogs, notification wording. Views into static data; `{name}` placeholders are filled
// with fill_template.
struct NativeStrings {
    std::string_view cached_suffix;
    std::string_view demo_label;
    std::string_view open_item;
    std::string_view check_updates_item;
    std::string_view quit_item;
    std::string_view update_available_title;
    std::string_view update_available_message;
    std::string_view install_button;
    std::string_view later_button;
    std::string_view update_failed_title;
    std::string_view update_failed_message;
    std::string_view up_to_date_title;
    std::string_view up_to_date_message;
    std::string_view check_failed_title;
    std::string_view check_failed_message;
    std::string_view export_usage_title;
    std::string_view export_preferences_title;
    std::string_view export_diagnostics_title;
    std::string_view export_filter_name;
    std::string_view import_preferences_title;
    std::string_view import_filter_name;
    std::string_view notification_title;
    std::string_view notice_template;
    std::string_view notice_low;
    std::string_view notice_threshold;
    std::string_view notice_pace_close;
    std::string_view notice_pace_risk;
    std::string_view notice_reset;
};

// The record of one language.
const NativeStrings& native_strings_of(Language language);

// The process-wide current language: English at every launch, never saved. Read without a
// lock from any thread.
Language current_language();
// Stores a new current language (an atomic exchange); returns the one it replaced.
Language exchange_current_language(Language language);

// The record of the current language. Readers call it each time they build a text, so a
// language change reaches the next menu, dialog or notification.
const NativeStrings& native_strings();

// Replaces every "{name}" of each pair, pair by pair in list order, each pass over the text the
// previous pass produced. Values go in verbatim; a placeholder without a pair stays as written.
std::string
fill_template(std::string_view text,
              std::initializer_list<std::pair<std::string_view, std::string_view>> pairs);

} // namespace tessaline::shell
