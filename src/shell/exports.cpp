/*
 * Saves text handed in by the caller to a file the user picks, and reads back a preferences file
 * the user picks. The save entry points check the size (and, for usage, the format) before a
 * dialog appears, then pass through one wrapper into write_export_file, which asks for the target,
 * sweeps its folder and writes, in that order. The import pairs a similar wrapper with a chain of
 * checks on the chosen file. Results keep done, cancelled and a rejection text apart. The calls
 * share the dialog counter, raised while a chooser call runs and lowered before the file work
 * starts.
 */
#include "shell/exports.h"

#include "shell/native_strings.h"
#include "support/abandoned_temporaries.h"
#include "support/atomic_file.h"
#include "support/bounded_read.h"
#include "support/text.h"
#include "support/unique_fd.h"

#include <chrono>
#include <exception>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline::shell {
namespace {

namespace fs = std::filesystem;

// Counts one of our dialogs as open for as long as it lives.
class DialogOpen {
public:
    explicit DialogOpen(std::atomic<int>& open) : open_(open) { open_.fetch_add(1); }
    ~DialogOpen() { open_.fetch_sub(1); }
    // A copy would lower the counter a second time without having raised it.
    DialogOpen(const DialogOpen&) = delete;
    DialogOpen& operator=(const DialogOpen&) = delete;

private:
    std::atomic<int>& open_;
};

// The unexpected value converts to both result types used here, the one with a bool and the one
// with an optional text.
std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

std::string_view export_title(const NativeStrings& strings, std::string_view name) {
    if (name == "preferences") {
        return strings.export_preferences_title;
    }
    if (name == "diagnostics") {
        return strings.export_diagnostics_title;
    }
    return strings.export_usage_title;
}

// The hidden sibling the content is written to first: unique to this process and moment.
fs::path temporary_export_path(const fs::path& folder) {
    // It sits in the target's own folder because a rename cannot cross file systems.
    return folder / new_temporary_name(kExportTemporaryPrefix);
}

// The dialog and the file work of one export. Runs on the calling worker, which waits for the
// user.
std::expected<bool, std::string> save_export_with_dialog(const ExportServices& services,
                                                         const ExportRequest& request) {
    // A standard exception from the dialog or from the file work ends here as a rejection text
    // instead of leaving the worker's call.
    try {
        return write_export_file(services, request);
    } catch (const std::exception&) {
        return fail(kExportDialogFailedText);
    }
}

} // namespace

void sweep_abandoned_exports(const fs::path& folder) {
    remove_abandoned_temporaries(
        folder, {.prefix = kExportTemporaryPrefix, .min_age = kAbandonedExportAge});
}

// Exact and case-sensitive: "usage" and "Preferences" both give nothing.
std::optional<SupportExportKind> parse_support_export_kind(std::string_view text) {
    if (text == "preferences") {
        return SupportExportKind::Preferences;
    }
    if (text == "diagnostics") {
        return SupportExportKind::Diagnostics;
    }
    return std::nullopt;
}

std::string default_export_file_name(std::string_view name, std::string_view extension,
                                     std::time_t now) {
    std::tm local{};
    // The date stays at this value when the local time cannot be worked out, which gives for
    // example "Tessaline-usage-1970-01-01.csv".
    char date[16] = "1970-01-01";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    }
    return fmt::format("Tessaline-{}-{}.{}", name, date, extension);
}

std::expected<bool, std::string> write_export_file(const ExportServices& services,
                                                   const ExportRequest& request) {
    const NativeStrings& strings = native_strings();
    platform::SaveDialogRequest dialog{
        .parent_window = request.window,
        .title = std::string(export_title(strings, request.name)),
        .default_name =
            default_export_file_name(request.name, request.extension, std::time(nullptr)),
        .filter = {std::string(strings.export_filter_name), {std::string(request.extension)}},
    };
    std::optional<platform::ChosenEntry> chosen;
    {
        // The inner block ends the count as soon as the chooser returns or throws, so the sweep
        // and the write are not counted.
        const DialogOpen open(services.open_dialogs);
        chosen = services.dialogs.choose_save_target(dialog);
    }
    if (!chosen) {
        return false;
    }
    // "/" has no relative part, "/home/" has no file name and "a.csv" is not absolute; none of
    // them names a file in a known folder.
    if (!chosen->local_path || !chosen->local_path->is_absolute() ||
        !chosen->local_path->has_relative_path() || !chosen->local_path->has_filename()) {
        return fail(kExportNotLocalText);
    }
    const fs::path& target = *chosen->local_path;
    // Where the folder cannot hold unnamed files, an export killed while it wrote left its named
    // temporary file behind; nothing else would ever remove it from the user's folder.
    sweep_abandoned_exports(target.parent_path());
    const auto saved = replace_file_unnamed(temporary_export_path(target.parent_path()), target,
                                            request.content, {.sync = true, .exclusive = true});
    // A failure at the create step means the folder took no new file; a failure at another step
    // gets the text that the previous file was kept.
    if (!saved) {
        return fail(saved.error().step == AtomicWriteStep::create ? kExportNotCreatedText
                                                                  : kExportNotSavedText);
    }
    return true;
}

std::expected<bool, std::string> save_usage_export(const ExportServices& services,
                                                   std::string_view format,
                                                   std::string_view content, std::string window) {
    // The limit is inclusive: 8,388,608 bytes pass and one more does not. The format is compared
    // exactly, so "CSV" is refused.
    if ((format != "json" && format != "csv") || content.size() > kUsageExportMaxBytes) {
        return fail(kExportInvalidText);
    }
    // The request holds views of the caller's format and content, which stay valid because the
    // save finishes before this call returns.
    return save_export_with_dialog(services, ExportRequest{.name = "usage",
                                                           .extension = format,
                                                           .content = content,
                                                           .window = std::move(window)});
}

std::expected<bool, std::string> save_support_export(const ExportServices& services,
                                                     SupportExportKind kind,
                                                     std::string_view content, std::string window) {
    if (content.size() > kSupportExportMaxBytes) {
        return fail(kSupportExportTooLargeText);
    }
    return save_export_with_dialog(
        services, ExportRequest{.name = kind == SupportExportKind::Preferences ? "preferences"
                                                                               : "diagnostics",
                                .extension = "json",
                                .content = content,
                                .window = std::move(window)});
}

std::expected<std::optional<std::string>, std::string>
read_preferences_file(const ExportServices& services, std::string window) {
    const NativeStrings& strings = native_strings();
    platform::OpenDialogRequest dialog{
        .parent_window = std::move(window),
        .title = std::string(strings.import_preferences_title),
        .filter = {std::string(strings.import_filter_name), {"json"}},
    };
    std::optional<platform::ChosenEntry> chosen;
    {
        const DialogOpen open(services.open_dialogs);
        chosen = services.dialogs.choose_file_to_open(dialog);
    }
    if (!chosen) {
        // A cancelled dialog is a success without a text, so the caller can tell it from a
        // failure.
        return std::optional<std::string>();
    }
    if (!chosen->local_path) {
        return fail(kImportNotLocalText);
    }
    const fs::path& path = *chosen->local_path;
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file is accepted, while a device or a
    // folder is turned away before it is opened.
    if (::stat(path.c_str(), &status) != 0) {
        return fail(kImportNotCheckedText);
    }
    if (!S_ISREG(status.st_mode)) {
        return fail(kImportNotRegularText);
    }
    // Non-blocking, so that a FIFO swapped in after the check cannot hold the open; the check of
    // the open file below refuses it.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) {
        return fail(kImportNotOpenedText);
    }
    // The path may name another file by now; this looks at the one actually opened.
    if (::fstat(file.get(), &status) != 0) {
        return fail(kImportNotCheckedText);
    }
    if (!S_ISREG(status.st_mode) ||
        static_cast<unsigned long long>(status.st_size) > kPreferencesImportMaxBytes) {
        return fail(kImportTooLargeText);
    }
    // One byte beyond the limit is asked for, so a file that grew after fstat yields 65,537 bytes
    // and is refused below, where a limit of 65,536 would cut it off unnoticed.
    auto bytes = read_to_end_limited(file.get(), kPreferencesImportMaxBytes + 1);
    if (!bytes) {
        return fail(kImportNotReadText);
    }
    if (bytes->size() > kPreferencesImportMaxBytes) {
        return fail(kImportGrewText);
    }
    if (!is_valid_utf8(*bytes)) {
        return fail(kImportNotUtf8Text);
    }
    return std::optional<std::string>(std::move(*bytes));
}

std::expected<std::optional<std::string>, std::string>
open_preferences_import(const ExportServices& services, std::string window) {
    try {
        return read_preferences_file(services, std::move(window));
    } catch (const std::exception&) {
        return fail(kImportDialogFailedText);
    }
}

} // namespace tessaline::shell
