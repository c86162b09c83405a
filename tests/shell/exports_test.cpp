/*
 * Exercises exporting to and importing from a user-chosen file against a real temporary folder,
 * with the desktop's file dialogs replaced by a scripted fake. A test sets the fake's answer,
 * calls an export or import function with the fixture's services, then compares the returned
 * value, the files on disk and the requests the fake recorded. The open-dialog counter is shared
 * between the fixture, the fake and the services, so the fake can sample it in the middle of a
 * call and the test can look again afterwards. Recorded requests pile up within a test, so loops
 * that index the first one clear the list on each round.
 */
#include "shell/exports.h"

#include "fixtures/temp_dir.h"
#include "shell/native_strings.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using ImportResult = std::expected<std::optional<std::string>, std::string>;

// Spells out the optional layer, so that an expected value reads as "a file was chosen and this is
// its text".
ImportResult imported(std::string text) {
    return std::optional<std::string>(std::move(text));
}
// A success that holds an empty optional: cancelling is neither an error nor an empty file, which
// would be imported("").
const ImportResult kNothingChosen = std::optional<std::string>();
ImportResult refused(std::string_view text) {
    return std::unexpected(std::string(text));
}

// Dialogs that answer what the test says and remember what they showed; they also note whether
// the panel was held open while they were "on screen".
class FakeDialogs final : public platform::FileDialogs {
public:
    // Only a reference is kept, so the counter has to outlive this object and later changes to it
    // are seen here.
    explicit FakeDialogs(const std::atomic<int>& open_dialogs) : open_dialogs_(open_dialogs) {}

    // Given to save and open dialogs alike, and it stays until changed. Nullopt plays a cancelled
    // dialog, while an engaged ChosenEntry{} plays a choice that has no local path.
    std::optional<platform::ChosenEntry> answer;
    std::vector<platform::SaveDialogRequest> saves;
    std::vector<platform::OpenDialogRequest> opens;
    std::vector<int> open_while_shown;

    std::optional<platform::ChosenEntry>
    choose_save_target(const platform::SaveDialogRequest& request) override {
        // Copied, because the tests look at the request after the export call has returned.
        saves.push_back(request);
        return shown();
    }
    std::optional<platform::ChosenEntry>
    choose_file_to_open(const platform::OpenDialogRequest& request) override {
        opens.push_back(request);
        return shown();
    }

    void choose(const fs::path& path) { answer = platform::ChosenEntry{path}; }

private:
    // Runs while the code under test is still waiting for its dialog, so the sampled counter is
    // the value during the dialog and not the one after it.
    std::optional<platform::ChosenEntry> shown() {
        open_while_shown.push_back(open_dialogs_.load());
        return answer;
    }
    const std::atomic<int>& open_dialogs_;
};

class ExportsTest : public ::testing::Test {
protected:
    // Must stay declared ahead of dialogs and services: members are initialised in declaration
    // order, and both of those are built from it.
    std::atomic<int> open_dialogs{0};
    FakeDialogs dialogs{open_dialogs};
    ExportServices services{dialogs, open_dialogs};
    TempDir dir;

    // Lists only the top level of the folder. The names are sorted because directory iteration has
    // no specified order.
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ExportsTest, UsageExportIsWrittenOwnerOnlyAndReplacesAnOlderFileWhole) {
    // The old file starts out with mode 0644, so finding 0600 afterwards shows that the export did
    // not take over the permissions of the file it replaced.
    const fs::path target = dir.write("usage.csv", "old content");
    ::chmod(target.c_str(), 0644);
    dialogs.choose(target);

    ASSERT_EQ(save_usage_export(services, "csv", "date,tokens\n2025-03-01,12\n", "quick"), true);

    EXPECT_EQ(testing::read_file(target), "date,tokens\n2025-03-01,12\n");
    EXPECT_EQ(testing::permission_bits(target), 0600u);
    // Only the target is left: the temporary file was renamed onto it.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"usage.csv"});
    ASSERT_EQ(dialogs.saves.size(), 1u);
    const auto& shown = dialogs.saves[0];
    EXPECT_EQ(shown.parent_window, "quick");
    EXPECT_EQ(shown.title, "Export Tessaline usage");
    EXPECT_EQ(shown.filter.name, "Tessaline export");
    EXPECT_EQ(shown.filter.extensions, std::vector<std::string>{"csv"});
    EXPECT_TRUE(shown.default_name.starts_with("Tessaline-usage-"));
    EXPECT_TRUE(shown.default_name.ends_with(".csv"));
    // The panel was held open while the dialog was up, and let go afterwards.
    EXPECT_EQ(dialogs.open_while_shown, std::vector<int>{1});
    EXPECT_EQ(open_dialogs.load(), 0);
}

TEST_F(ExportsTest, SupportExportsAreJsonWithTheirOwnTitles) {
    struct Case {
        SupportExportKind kind;
        std::string title;
        std::string name_prefix;
    };
    for (const Case& c : {Case{SupportExportKind::Preferences, "Export Tessaline preferences",
                               "Tessaline-preferences-"},
                          Case{SupportExportKind::Diagnostics, "Export Tessaline diagnostics",
                               "Tessaline-diagnostics-"}}) {
        // Drops the previous round's request, so that the size check and index 0 below refer to
        // this case.
        dialogs.saves.clear();
        dialogs.choose(dir / (c.name_prefix + "x.json"));
        ASSERT_EQ(save_support_export(services, c.kind, "{}", "quick"), true);
        ASSERT_EQ(dialogs.saves.size(), 1u);
        EXPECT_EQ(dialogs.saves[0].title, c.title);
        EXPECT_EQ(dialogs.saves[0].filter.extensions, std::vector<std::string>{"json"});
        EXPECT_TRUE(dialogs.saves[0].default_name.starts_with(c.name_prefix));
        EXPECT_TRUE(dialogs.saves[0].default_name.ends_with(".json"));
        EXPECT_EQ(testing::read_file(dir / (c.name_prefix + "x.json")), "{}");
    }
}

TEST_F(ExportsTest, FormatAndSizeAreCheckedBeforeAnyDialog) {
    dialogs.choose(dir / "out");
    // Exactly at the limit, so the cases can add a single byte to get the smallest refused size
    // and pass the string unchanged for the largest accepted one.
    const std::string usage_limit(kUsageExportMaxBytes, 'u');
    const std::string support_limit(kSupportExportMaxBytes, 's');
    struct Case {
        std::string label;
        // Deferred, so that each export runs inside the loop, after the recorded dialogs were
        // cleared and under its own trace label.
        std::function<std::expected<bool, std::string>()> call;
        std::optional<std::string> rejection; // none: accepted
    };
    const std::vector<Case> cases = {
        {"CSV", [&] { return save_usage_export(services, "CSV", "a", "quick"); },
         std::string(kExportInvalidText)},
        {"txt", [&] { return save_usage_export(services, "txt", "a", "quick"); },
         std::string(kExportInvalidText)},
        {"usage over",
         [&] { return save_usage_export(services, "json", usage_limit + "u", "quick"); },
         std::string(kExportInvalidText)},
        {"support over",
         [&] {
             return save_support_export(services, SupportExportKind::Diagnostics,
                                        support_limit + "s", "quick");
         },
         std::string(kSupportExportTooLargeText)},
        {"usage at limit",
         [&] { return save_usage_export(services, "json", usage_limit, "quick"); }, std::nullopt},
        {"support at limit",
         [&] {
             return save_support_export(services, SupportExportKind::Preferences, support_limit,
                                        "quick");
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.saves.clear();
        const auto result = c.call();
        if (c.rejection) {
            EXPECT_EQ(result, std::unexpected(*c.rejection));
            // The refusal text alone would not show the order; an empty list proves that the user
            // was not asked for a place first.
            EXPECT_TRUE(dialogs.saves.empty());
        } else {
            EXPECT_EQ(result, true);
            EXPECT_EQ(dialogs.saves.size(), 1u);
        }
    }
}

TEST_F(ExportsTest, CancelledDialogsChangeNothing) {
    dialogs.answer.reset();
    EXPECT_EQ(save_usage_export(services, "json", "[]", "quick"), false);
    EXPECT_EQ(read_preferences_file(services, "quick"), kNothingChosen);
    EXPECT_TRUE(folder_entries().empty());
    EXPECT_EQ(open_dialogs.load(), 0);
}

TEST_F(ExportsTest, FailedExportsKeepWhatWasThereAndLeaveNoTemporaryFile) {
    // A folder where the file should go cannot be replaced by a file: the rename fails.
    fs::create_directory(dir / "taken.json");
    // Gives the folder content, so the test can also tell that a refused rename did not empty it.
    dir.write("taken.json/inside", "kept");
    struct Case {
        std::string label;
        std::optional<platform::ChosenEntry> entry;
        std::string_view rejection;
    };
    // The first three choices share one text: no path at all, a path that is not absolute, and
    // "/", which is absolute but names no file. The last two pass that check and fail later, on
    // creating the temporary file and on renaming it.
    const std::vector<Case> cases = {
        {"not local", platform::ChosenEntry{}, kExportNotLocalText},
        {"relative", platform::ChosenEntry{fs::path("usage.json")}, kExportNotLocalText},
        {"root", platform::ChosenEntry{fs::path("/")}, kExportNotLocalText},
        {"no such folder", platform::ChosenEntry{dir / "missing" / "usage.json"},
         kExportNotCreatedText},
        {"rename refused", platform::ChosenEntry{dir / "taken.json"}, kExportNotSavedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.answer = c.entry;
        EXPECT_EQ(save_usage_export(services, "json", "[1]", "quick"),
                  std::unexpected(std::string(c.rejection)));
        // Checked after each case, so a leftover temporary file is pinned to the case that caused
        // it. The listing does not descend into taken.json, hence the separate read after the
        // loop.
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"taken.json"});
    }
    EXPECT_EQ(testing::read_file(dir / "taken.json" / "inside"), "kept");
}

TEST_F(ExportsTest, DefaultNameCarriesTheLocalDate) {
    const char* old = std::getenv("TZ");
    // Copied before TZ is changed, since setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    // Ten hours east of UTC: 14:30 UTC on 28 February is half past midnight on 1 March there.
    ::setenv("TZ", "XYZ-10", 1);
    ::tzset();
    // POSIX TZ offsets count westwards, so "XYZ-10" means UTC+10: 14:30 plus 10 hours is 00:30 on
    // the next day, and 2025 has no 29 February.
    const std::time_t moment = 1740753000; // 2025-02-28T14:30:00Z
    EXPECT_EQ(default_export_file_name("usage", "csv", moment), "Tessaline-usage-2025-03-01.csv");
    EXPECT_EQ(default_export_file_name("diagnostics", "json", moment),
              "Tessaline-diagnostics-2025-03-01.json");
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    EXPECT_EQ(default_export_file_name("usage", "csv", moment), "Tessaline-usage-2025-02-28.csv");
    // TZ belongs to the whole process, so later tests would inherit it. An unset variable is unset
    // again and not left empty, because the two can select different zones.
    if (old != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(ExportsTest, ImportReadsAFileOfAtMost64KiBOfUtf8) {
    // Spaces take one byte each in UTF-8, so the length in characters is also the size in bytes.
    const std::string limit(kPreferencesImportMaxBytes, ' ');
    const fs::path exact = dir.write("exact.json", limit);
    const fs::path over = dir.write("over.json", limit + " ");
    // 0xE9 opens a three-byte sequence in UTF-8, but a quote follows where a continuation byte is
    // required, so the text is invalid.
    const fs::path latin1 = dir.write("latin1.json", "{\"name\":\"caf\xE9\"}");
    // Expected to come back unchanged through the link: reading checks the kind of file, its size
    // and its encoding, not whether it parses as JSON.
    const fs::path not_json = dir.write("notes.json", "not json at all");
    fs::create_symlink(not_json, dir / "link.json");
    fs::create_directory(dir / "folder.json");

    struct Case {
        std::string label;
        std::optional<platform::ChosenEntry> entry;
        ImportResult expected;
    };
    const std::vector<Case> cases = {
        {"exact", platform::ChosenEntry{exact}, imported(limit)},
        {"through a link", platform::ChosenEntry{dir / "link.json"}, imported("not json at all")},
        {"one byte over", platform::ChosenEntry{over}, refused(kImportTooLargeText)},
        {"not utf-8", platform::ChosenEntry{latin1}, refused(kImportNotUtf8Text)},
        {"folder", platform::ChosenEntry{dir / "folder.json"}, refused(kImportNotRegularText)},
        {"device", platform::ChosenEntry{fs::path("/dev/null")}, refused(kImportNotRegularText)},
        {"missing", platform::ChosenEntry{dir / "missing.json"}, refused(kImportNotCheckedText)},
        {"not local", platform::ChosenEntry{}, refused(kImportNotLocalText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.answer = c.entry;
        EXPECT_EQ(read_preferences_file(services, "quick"), c.expected);
    }
    // An assertion and not an expectation, as indexing an empty vector below would be undefined
    // behaviour.
    ASSERT_FALSE(dialogs.opens.empty());
    EXPECT_EQ(dialogs.opens[0].title, "Import Tessaline preferences");
    EXPECT_EQ(dialogs.opens[0].filter.name, "Preferences JSON");
    EXPECT_EQ(dialogs.opens[0].filter.extensions, std::vector<std::string>{"json"});
    EXPECT_EQ(open_dialogs.load(), 0);
}

TEST_F(ExportsTest, DialogTextsFollowTheCurrentLanguage) {
    // The language is shared state outside the fixture. It is put back before the first ASSERT,
    // which would leave the test early on failure and keep German for the tests after it.
    const Language before = exchange_current_language(Language::De);
    dialogs.answer.reset();
    EXPECT_EQ(save_usage_export(services, "csv", "", "quick"), false);
    EXPECT_EQ(read_preferences_file(services, "quick"), kNothingChosen);
    exchange_current_language(before);
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].title, "Tessaline-Nutzung exportieren");
    EXPECT_EQ(dialogs.saves[0].filter.name, "Tessaline-Export");
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_EQ(dialogs.opens[0].title, "Tessaline-Einstellungen importieren");
    EXPECT_EQ(dialogs.opens[0].filter.name, "Einstellungen (JSON)");
}

} // namespace
} // namespace tessaline::shell
