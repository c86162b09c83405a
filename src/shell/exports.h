#pragma once

// The files the page composes and the shell saves (the usage export, the preferences backup,
// the diagnostics report) and the one it reads (a preferences backup). The shell never looks
// inside the content beyond its length: composing and validating belong to the page.

#include "platform/file_dialogs.h"
#include "support/page_text.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline::shell {

inline constexpr std::size_t kUsageExportMaxBytes = 8'388'608;
inline constexpr std::size_t kSupportExportMaxBytes = 65'536;
inline constexpr std::size_t kPreferencesImportMaxBytes = 65'536;

inline constexpr std::string_view kExportInvalidText =
    page_text("The export format or size is invalid.");
inline constexpr std::string_view kSupportExportTooLargeText =
    page_text("The support export exceeds 64 KiB.");
inline constexpr std::string_view kExportDialogFailedText =
    page_text("The export dialog could not be opened.");
inline constexpr std::string_view kExportNotLocalText =
    page_text("Choose a local file for the export.");
inline constexpr std::string_view kExportNotCreatedText =
    page_text("The export could not be created in this folder.");
inline constexpr std::string_view kExportNotSavedText =
    page_text("The export could not be saved. The previous file was kept.");
inline constexpr std::string_view kImportDialogFailedText =
    page_text("The import dialog could not be opened.");
inline constexpr std::string_view kImportNotLocalText =
    page_text("Choose a local preferences file.");
inline constexpr std::string_view kImportNotCheckedText =
    page_text("The preferences file could not be checked.");
inline constexpr std::string_view kImportNotRegularText = page_text("Choose a regular JSON file.");
inline constexpr std::string_view kImportNotOpenedText =
    page_text("The preferences file could not be opened.");
inline constexpr std::string_view kImportTooLargeText =
    page_text("Choose a JSON file up to 64 KiB.");
inline constexpr std::string_view kImportNotReadText =
    page_text("The preferences file could not be read.");
inline constexpr std::string_view kImportGrewText =
    page_text("The preferences file exceeds 64 KiB.");
inline constexpr std::string_view kImportNotUtf8Text =
    page_text("The preferences file is not UTF-8 JSON.");

// The temporary file of an export, where the folder does not allow an unnamed one, is named
// this prefix, the process id and numbers that make it unique (new_temporary_name). One left by
// an export that was killed is removed by a later export into that folder once it is this old and
// its process is gone.
inline constexpr std::string_view kExportTemporaryPrefix = ".Tessaline-export-";
inline constexpr std::chrono::seconds kAbandonedExportAge{300};

// Removes from `folder` the temporary files that killed exports left there, by
// remove_abandoned_temporaries, once they are kAbandonedExportAge old.
void sweep_abandoned_exports(const std::filesystem::path& folder);

// Which support file is saved; its name is also the export's name.
enum class SupportExportKind { Preferences, Diagnostics };

std::optional<SupportExportKind> parse_support_export_kind(std::string_view text);

// What the export and import commands use.
struct ExportServices {
    platform::FileDialogs& dialogs;
    // Our dialogs on screen: while one is, the panel stays open when it loses the focus.
    std::atomic<int>& open_dialogs;
};

// One file to save.
struct ExportRequest {
    std::string_view name;      // "usage", "preferences" or "diagnostics"
    std::string_view extension; // "csv" or "json"
    std::string_view content;
    std::string window; // the label of the window that asked
};

// "Tessaline-NAME-YYYY-MM-DD.EXTENSION", dated in the local time zone at `now`.
std::string default_export_file_name(std::string_view name, std::string_view extension,
                                     std::time_t now);

// Asks where to save, then writes the content to a new owner-only file beside the target and
// renames it over the target, so that a file already there is replaced whole or kept as it
// was. True when saved, false when the dialog was cancelled, else the rejection text.
std::expected<bool, std::string> write_export_file(const ExportServices& services,
                                                   const ExportRequest& request);

// save_usage_export: `format` "csv" or "json", the content at most 8 MiB.
std::expected<bool, std::string> save_usage_export(const ExportServices& services,
                                                   std::string_view format,
                                                   std::string_view content, std::string window);

// save_support_export: the content at most 64 KiB, saved as JSON.
std::expected<bool, std::string> save_support_export(const ExportServices& services,
                                                     SupportExportKind kind,
                                                     std::string_view content, std::string window);

// Asks for a preferences file and reads it: a regular file of at most 64 KiB of UTF-8. Its text,
// nothing when the dialog was cancelled, else the rejection text.
std::expected<std::optional<std::string>, std::string>
read_preferences_file(const ExportServices& services, std::string window);

// open_preferences_import: read_preferences_file for the calling window.
std::expected<std::optional<std::string>, std::string>
open_preferences_import(const ExportServices& services, std::string window);

} // namespace tessaline::shell
