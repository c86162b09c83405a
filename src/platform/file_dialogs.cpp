/*
 * Replaces the file dialogs with scripted answers in builds that define TESSALINE_TEST_HOOKS. Each
 * dialog describes its request as a JSON object, which answer() appends to a log beside the answer
 * file before it reads that file. The file is read anew for each dialog, so a test can change the
 * answer in between.
 */
#include "platform/file_dialogs.h"

#include "support/bounded_read.h"
#include "support/json.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

namespace tessaline::platform {

#ifdef TESSALINE_TEST_HOOKS
namespace {

// Answers every dialog from the answer file and logs what each dialog showed.
class ScriptedFileDialogs final : public FileDialogs {
public:
    explicit ScriptedFileDialogs(std::filesystem::path answers) : answers_(std::move(answers)) {}

    std::optional<ChosenEntry> choose_save_target(const SaveDialogRequest& request) override {
        nlohmann::json line = {{"dialog", "save"},
                               {"window", request.parent_window},
                               {"title", request.title},
                               {"name", request.default_name},
                               {"filter", request.filter.name},
                               {"extensions", request.filter.extensions}};
        return answer(line);
    }

    std::optional<ChosenEntry> choose_file_to_open(const OpenDialogRequest& request) override {
        nlohmann::json line = {{"dialog", "open"},
                               {"window", request.parent_window},
                               {"title", request.title},
                               {"filter", request.filter.name},
                               {"extensions", request.filter.extensions}};
        return answer(line);
    }

private:
    std::optional<ChosenEntry> answer(const nlohmann::json& shown) {
        // Held for both the log line and the read, so dialogs from several threads are logged
        // whole and one at a time.
        std::lock_guard lock(mutex_);
        {
            // The inner block closes the stream, so the line is handed to the file before the
            // answer is read.
            std::ofstream log(answers_.string() + ".log", std::ios::app);
            log << write_json_compact(shown) << '\n';
        }
        // When no text can be read, the dialog counts as cancelled.
        auto text = read_file_limited(answers_, 4096).value_or("cancel");
        if (text.ends_with('\n')) {
            text.pop_back();
        }
        if (text == "cancel") {
            return std::nullopt;
        }
        // The result is an entry with nothing filled in, which differs from a cancel; the text
        // after the prefix is not used.
        if (text.starts_with("uri:")) {
            return ChosenEntry{};
        }
        return ChosenEntry{std::filesystem::path(text)};
    }

    std::filesystem::path answers_;
    std::mutex mutex_;
};

} // namespace
#endif

std::shared_ptr<FileDialogs> file_dialogs_from_test_hook() {
#ifdef TESSALINE_TEST_HOOKS
    const char* answers = std::getenv("TESSALINE_FILE_DIALOGS");
    // An empty variable counts as unset, and the caller then gets null, as in builds without the
    // hook.
    if (answers != nullptr && *answers != '\0') {
        return std::make_shared<ScriptedFileDialogs>(answers);
    }
#endif
    return nullptr;
}

} // namespace tessaline::platform
