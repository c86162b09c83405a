/*
 * Finds the most recently modified AI Assistant quota file among the JetBrains settings folders
 * and turns it into a snapshot with a single metric. The file is read up to a size limit, checked
 * for UTF-8 and age, parsed as XML, and its option values are decoded and parsed as JSON to get
 * the counts and the reset time. Each step that fails ends the read with its own message. Once the
 * newest file is chosen, an older one is not tried in its place.
 */
#include "additional/local/jetbrains.h"
#include "additional/mappers/rules.h"
#include "support/page_text.h"

#include "additional/local/usage_scan.h"
#include "support/bounded_read.h"
#include "support/foreign_files.h"
#include "support/json.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/time.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#include <pugixml.hpp>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoConfigFolderMessage =
    page_text("The IDE configuration directory is unavailable.");
constexpr std::string_view kNoSettingsMessage = page_text("No JetBrains IDE settings were found.");
constexpr std::string_view kTooManyEntriesMessage =
    page_text("Too many IDE settings directories to inspect safely.");
constexpr std::string_view kListingFailedMessage =
    page_text("The IDE settings directory could not be inspected.");
constexpr std::string_view kEntryFailedMessage =
    page_text("The IDE settings entry could not be inspected.");
constexpr std::string_view kNoQuotaMessage =
    page_text("No saved AI Assistant quota was found. Open AI Assistant in your IDE first.");
constexpr std::string_view kNotOpenedMessage =
    page_text("The saved IDE quota could not be opened.");
constexpr std::string_view kNotReadMessage = page_text("The saved IDE quota could not be read.");
constexpr std::string_view kTooLargeMessage =
    page_text("The IDE quota file exceeds the read limit.");
constexpr std::string_view kStaleMessage = page_text(
    "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI Assistant "
    "in your IDE.");
constexpr std::string_view kDoctypeMessage =
    page_text("External or custom XML entities are not supported.");
constexpr std::string_view kBadXmlMessage = page_text("The IDE quota XML is invalid.");
constexpr std::string_view kBadAttributeMessage = page_text("The IDE quota attribute is invalid.");
constexpr std::string_view kUndecodableMessage =
    page_text("The IDE quota attribute cannot be decoded.");
constexpr std::string_view kBadJsonMessage = page_text("The IDE quota JSON is invalid.");
constexpr std::string_view kNoQuotaInfoMessage =
    page_text("The IDE has not saved an AI Assistant quota.");
constexpr std::string_view kNoUsageMessage = page_text("Missing IDE quota usage.");
constexpr std::string_view kNoAllowanceMessage = page_text("Missing IDE quota allowance.");
constexpr std::string_view kExpiredMessage =
    page_text("The saved IDE quota window has expired. Refresh AI Assistant in your IDE.");
constexpr std::string_view kNotice = page_text(
    "Cached quota from the most recently updated JetBrains IDE, at the file modification time. "
    "Refresh AI Assistant in that IDE to update it. Multiple IDE accounts are not combined.");

// Overlapping names are harmless in any order: "IntelliJIdeaCE2024.1" also starts with
// "IntelliJIdea", but the remaining "CE2024.1" is no version. Keep the size equal to the number of
// names, as a spare element would be an empty prefix and match a folder called just "2024.1".
constexpr std::array<std::string_view, 17> kProductPrefixes{
    "Aqua",   "AndroidStudio",  "CLion",        "DataGrip", "DataSpell", "GoLand",
    "IdeaIC", "IntelliJIdeaCE", "IntelliJIdea", "PhpStorm", "PyCharmCE", "PyCharm",
    "Rider",  "RubyMine",       "RustRover",    "WebStorm", "Writerside"};

constexpr std::size_t kMaxSettingsEntries = 200;
constexpr std::size_t kMaxQuotaFileBytes = 1024 * 1024;
// 24 hours: 24 * 60 * 60 * 1000 milliseconds.
constexpr std::int64_t kMaxQuotaAgeMs = 86'400'000;

// Copies the message into an owned string and converts to the error of whatever expected type the
// caller returns.
std::unexpected<std::string> failure(std::string_view message) {
    return std::unexpected(std::string(message));
}

// "20", then digits and dots only, with at least one dot.
bool is_version_text(std::string_view text) {
    // "2024.1" and "2023.3.2" pass; "2024" fails for want of a dot and "2024.1-backup" because of
    // the hyphen and letters.
    if (!text.starts_with("20") || text.find('.') == std::string_view::npos) {
        return false;
    }
    return text.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool is_settings_folder(std::string_view name) {
    for (std::string_view prefix : kProductPrefixes) {
        if (name.starts_with(prefix) && is_version_text(name.substr(prefix.size()))) {
            return true;
        }
    }
    return false;
}

// The modification time picks the newest file, decides whether it is too old, and becomes the
// snapshot's fetched_at.
struct Candidate {
    fs::path file;
    std::int64_t modified_ms;
};

// The quota file of one settings folder, links followed, when it is a regular file modified
// in 1970 or later.
std::optional<Candidate> quota_file(const fs::path& folder) {
    fs::path file = folder / "options/AIAssistantQuotaManager2.xml";
    // A settings folder without a quota file fails the stat and simply yields no candidate; it
    // does not end the search.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_mtim.tv_sec < 0) {
        return std::nullopt;
    }
    // The seconds are widened to 64 bits before they are multiplied. 5 s and 123,456,789 ns give
    // 5123 ms, the rest being cut off.
    const std::int64_t ms = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 +
                            status.st_mtim.tv_nsec / 1'000'000;
    return Candidate{std::move(file), ms};
}

// Appends the UTF-8 form of a code point; false for one that is no character.
bool append_code_point(std::string& out, std::uint32_t cp) {
    // Refuses zero, the surrogate range, which UTF-8 may not encode, and values past the end of
    // Unicode.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The first byte carries the high bits and each following byte six more: 0xE9 becomes C3
        // A9, and in the next branch 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return true;
}

// An attribute value with the predefined entities and character references decoded; none for
// any other reference.
std::optional<std::string> decode_attribute(std::string_view raw) {
    std::string out;
    while (!raw.empty()) {
        const auto amp = raw.find('&');
        // With no ampersand left, amp is npos and this takes the whole rest of the text.
        out.append(raw.substr(0, amp));
        if (amp == std::string_view::npos) {
            break;
        }
        raw.remove_prefix(amp + 1);
        const auto semicolon = raw.find(';');
        if (semicolon == std::string_view::npos) {
            return std::nullopt;
        }
        // This view points into the attribute's text, so it stays valid when raw moves on. Decoded
        // output is not scanned again: "&amp;lt;" gives "&lt;", not "<".
        const std::string_view name = raw.substr(0, semicolon);
        raw.remove_prefix(semicolon + 1);
        if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "amp") {
            out.push_back('&');
        } else if (name == "quot") {
            out.push_back('"');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (name.size() > 1 && name[0] == '#') {
            // Only a small x marks hexadecimal: "&#x41;" and "&#65;" both give "A", while "&#X41;"
            // is refused because X is no decimal digit.
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // from_chars stops at the first character that is not a digit, so the end is compared
            // as well; otherwise "&#65z;" would pass as 65. A number too large for 32 bits sets
            // the error.
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
                !append_code_point(out, cp)) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// An empty member means that the file had no such option with a value, which differs from a JSON
// null that was saved.
struct SavedQuota {
    std::optional<nlohmann::json> quota_info;
    std::optional<nlohmann::json> next_refill;
};

std::expected<SavedQuota, std::string> read_quota_xml(std::string_view text) {
    // Done before parsing and on the whole text, so a document type declaration is refused
    // wherever it stands.
    if (text.find("<!DOCTYPE") != std::string_view::npos) {
        return failure(kDoctypeMessage);
    }
    pugi::xml_document document;
    // Attribute values are decoded here, so that an unknown entity is refused, not kept.
    const auto parsed = document.load_buffer(
        text.data(), text.size(), pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_utf8);
    if (!parsed) {
        return failure(parsed.status == pugi::status_bad_attribute ? kBadAttributeMessage
                                                                   : kBadXmlMessage);
    }
    SavedQuota saved;
    // Options are found at any depth. If a name occurs twice, the later one in the document
    // replaces the earlier.
    for (const pugi::xpath_node& found : document.select_nodes("//option")) {
        const pugi::xml_node option = found.node();
        const std::string_view name = option.attribute("name").value();
        const pugi::xml_attribute value = option.attribute("value");
        if ((name != "quotaInfo" && name != "nextRefill") || !value) {
            continue;
        }
        const auto decoded = decode_attribute(value.value());
        if (!decoded) {
            return failure(kUndecodableMessage);
        }
        // A broken nextRefill fails the whole read too, even when quotaInfo is good.
        auto json = parse_json(*decoded);
        if (!json) {
            return failure(kBadJsonMessage);
        }
        (name == "quotaInfo" ? saved.quota_info : saved.next_refill) = std::move(*json);
    }
    return saved;
}

} // namespace

std::expected<AdditionalSnapshot, std::string> read_jetbrains_quota(const ProviderSpec& spec,
                                                                    const Clock& clock) {
    // Without a home folder the configuration folder is not asked for at all.
    const auto config = home_dir() ? xdg_config_home() : std::nullopt;
    if (!config) {
        return failure(kNoConfigFolderMessage);
    }
    const fs::path root = *config / "JetBrains";
    FolderListing listing(root);
    if (!listing.opened()) {
        return failure(kNoSettingsMessage);
    }
    std::optional<Candidate> newest;
    const auto stopped = listing.each(
        kMaxSettingsEntries, {kTooManyEntriesMessage, kListingFailedMessage, kEntryFailedMessage},
        [&](const FolderListing::Entry& entry) {
            if (entry.kind != FolderListing::Kind::folder || !is_settings_folder(entry.name)) {
                return;
            }
            auto candidate = quota_file(root / entry.name);
            // Only a strictly later time replaces the candidate, so on a tie the one listed first
            // stays.
            if (candidate && (!newest || candidate->modified_ms > newest->modified_ms)) {
                newest = std::move(candidate);
            }
        });
    // A listing that ended early fails the read even with a candidate in hand, since a folder not
    // yet seen could hold a newer file.
    if (stopped) {
        return failure(*stopped);
    }
    if (!newest) {
        return failure(kNoQuotaMessage);
    }
    const auto fd = open_regular_file_nonblocking(newest->file);
    if (!fd) {
        return failure(kNotOpenedMessage);
    }
    // The extra byte tells a file of exactly 1 MiB, which is accepted, from a larger one, without
    // reading the larger one to its end.
    auto bytes = read_to_end_limited(fd->get(), kMaxQuotaFileBytes + 1);
    if (!bytes) {
        return failure(kNotReadMessage);
    }
    if (bytes->size() > kMaxQuotaFileBytes) {
        return failure(kTooLargeMessage);
    }
    if (!is_valid_utf8(*bytes)) {
        return failure(kNotReadMessage);
    }
    const std::int64_t now = clock.now_ms();
    const std::int64_t age = saturating_sub_ms(now, newest->modified_ms);
    // A negative age means a modification time in the future. Exactly 24 hours is still accepted.
    if (age < 0 || age > kMaxQuotaAgeMs) {
        return failure(kStaleMessage);
    }
    std::string_view text = *bytes;
    // A UTF-8 byte order mark is valid UTF-8 and passes the check above; it is removed here before
    // the text is parsed.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    auto saved = read_quota_xml(text);
    if (!saved) {
        return std::unexpected(std::move(saved.error()));
    }
    if (!saved->quota_info) {
        return failure(kNoQuotaInfoMessage);
    }
    // The IDEs write both counts as JSON texts ("20856.15"); plain numbers are read too.
    const auto current = read_count(member_at(*saved->quota_info, {"current"}));
    if (!current) {
        return failure(kNoUsageMessage);
    }
    const auto maximum = read_count(member_at(*saved->quota_info, {"maximum"}));
    // Written as a negation so that NaN is refused along with zero and negative numbers; the value
    // is a divisor below.
    if (!maximum || !(*maximum > 0.0)) {
        return failure(kNoAllowanceMessage);
    }
    const auto& until = member_at(*saved->quota_info, {"until"});
    // The next refill is consulted only when until is not a text. An until text that cannot be
    // parsed leaves the reset time unknown, with no second attempt.
    const nlohmann::json* reset_text = &until;
    if (!until.is_string() && saved->next_refill) {
        reset_text = &member_at(*saved->next_refill, {"next"});
    }
    std::optional<std::int64_t> reset_at;
    if (reset_text->is_string()) {
        reset_at = parse_rfc3339_ms(reset_text->get_ref<const std::string&>());
    }
    // The window counts as expired from the very moment of the reset. An unknown reset time does
    // not reject the quota.
    if (reset_at && now >= *reset_at) {
        return failure(kExpiredMessage);
    }
    AdditionalSnapshot snapshot = new_additional_snapshot(spec, now);
    // Replaces the current time, so that the snapshot carries the age of the saved data and not
    // the time of this read.
    snapshot.fetched_at = newest->modified_ms;
    snapshot.cached = true;
    snapshot.warning = true;
    // "-0" reads as negative zero, which would be shown and written as "-0".
    const double used = *current == 0.0 ? 0.0 : *current;
    // A current of 5000 and a maximum of 20000 give 25 percent. The value is not capped here, so
    // use beyond the allowance gives more than 100.
    snapshot.metrics.push_back(Metric{.label = page_text("Saved IDE allowance"),
                                      .used_percent = used / *maximum * 100.0,
                                      .reset_at = reset_at,
                                      .period_minutes = std::nullopt});
    snapshot.notice = std::string(kNotice);
    return snapshot;
}

} // namespace tessaline
