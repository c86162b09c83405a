/*
 * Runs the profile-folder functions against real folders in temporary directories and compares
 * their exact answers and error texts. A fixture redirects HOME before a test body runs, so
 * defaults, chosen folders and discovery resolve inside a throwaway home, with a second temporary
 * folder standing for the world outside it. Tests build folders, files and links first and then
 * call the functions, since the answers depend on what is on disk and in the environment at that
 * moment. Paths come in two spellings: the one put in HOME, which default folders keep, and the
 * canonical one, which accepted chosen folders are answered in. The last test needs neither disk
 * nor environment and covers reading a provider id from JSON.
 */
#include "providers/profiles.h"

#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// These texts are compared whole, so rewording a message in the provider code means changing it
// here too.
constexpr const char* kNotAbsolute =
    "Choose an absolute local profile directory under your home folder.";
constexpr const char* kNotOpened = "The local profile directory could not be opened.";
constexpr const char* kNotInsideHome =
    "Choose a local profile directory inside your own home folder.";
constexpr const char* kNoEvidence = "No supported provider profile was found in that directory.";
constexpr const char* kIsDefault =
    "This is the default provider profile. Use its connection above instead of adding it twice.";

// Points HOME at a fresh folder and clears the providers' folder variables for one test, and
// puts everything back afterwards. Tests run one at a time, with no other thread alive, so
// changing the environment here is safe.
class ProfileFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // The value is copied before the variable is cleared, because the pointer from getenv
            // may not survive the change. An absent value is kept apart from an empty one, so
            // TearDown can unset the former and restore the latter as empty.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", home_.path().c_str(), 1);
        // The temporary path may itself run through a link, and accepted folders are answered in
        // canonical form. Comparing them with the raw path would then fail on such machines.
        home_real_ = fs::canonical(home_.path());
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }

    static void make_dir(const fs::path& path) { fs::create_directories(path); }

    // Canonical home, for expectations about chosen folders; expectations about default folders
    // use home_.path() instead, the spelling HOME holds.
    fs::path home() const { return home_real_; }

    // Only the variables listed here are cleared and restored. A test that sets another one must
    // add it, or the value leaks into later tests.
    static constexpr const char* kVariables[] = {"HOME", "CLAUDE_CONFIG_DIR", "CODEX_HOME",
                                                 "XDG_CONFIG_HOME"};
    TempDir home_;
    TempDir outside_;
    fs::path home_real_;
    // The names point at the string literals in kVariables, so they stay valid until TearDown.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

void write_file(const fs::path& path, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is written before
    // the next line runs. The parent folder must already exist; a failed open goes unreported
    // here.
    std::ofstream(path, std::ios::binary) << content;
}

// An unexpected acceptance becomes "accepted " plus the path, which matches none of the error
// texts, so the failure message shows which folder got through.
std::string error_of(const std::expected<fs::path, std::string>& result) {
    return result ? "accepted " + result->string() : result.error();
}

// The work and elsewhere folders both hold projects, so refusals of paths leading there cannot be
// blamed on missing evidence.
TEST_F(ProfileFolders, ChosenFolderMustBeAnAbsoluteFolderInsideHome) {
    make_dir(home() / "work" / "projects");
    write_file(home() / "plain-file", "x");
    make_dir(outside_.path() / "elsewhere" / "projects");
    fs::create_directory_symlink(outside_.path() / "elsewhere", home() / "escape");

    struct Case {
        const char* name;
        std::string folder;
        const char* error;
    };
    // The cases also pin the order of the checks. A slash plus 1,024 letters is 1,025 bytes and
    // fails on length, while a slash plus 1,023 is exactly 1,024 and gets as far as the attempt to
    // open it. The zero byte case would name the existing work folder if the text were cut at that
    // byte. A plain file does open, so it gets the third message, not the second.
    const Case cases[] = {
        {"relative path", "work", kNotAbsolute},
        {"empty text", "", kNotAbsolute},
        {"1,025 bytes", "/" + std::string(1'024, 'a'), kNotAbsolute},
        {"zero byte inside", (home() / "work").string() + std::string(1, '\0') + "x", kNotAbsolute},
        {"1,024 bytes, missing", "/" + std::string(1'023, 'a'), kNotOpened},
        {"missing folder", (home() / "missing").string(), kNotOpened},
        {"home itself", home().string(), kNotInsideHome},
        {"home spelled with a trailing /.", (home() / ".").string(), kNotInsideHome},
        {"a file, not a folder", (home() / "plain-file").string(), kNotInsideHome},
        {"folder outside home", (outside_.path() / "elsewhere").string(), kNotInsideHome},
        {"link inside home escaping it", (home() / "escape").string(), kNotInsideHome},
        {"parent of home", home().parent_path().string(), kNotInsideHome},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(check_profile_dir(CoreProvider::Claude, c.folder)), c.error) << c.name;
    }
}

TEST_F(ProfileFolders, ChosenFolderIsAnsweredInCanonicalForm) {
    make_dir(home() / "work" / "projects");
    fs::create_directory_symlink(home() / "work", outside_.path() / "shortcut");

    // The canonical path decides: a link from outside into home is fine.
    EXPECT_EQ(check_profile_dir(CoreProvider::Claude, (outside_.path() / "shortcut").string()),
              home() / "work");
    EXPECT_EQ(check_profile_dir(CoreProvider::Claude, (home() / "work" / ".." / "work").string()),
              home() / "work");
    // A chosen folder passed to resolve_profile_dir gives the same answer as the check itself.
    EXPECT_EQ(resolve_profile_dir(CoreProvider::Claude, (home() / "work").string()),
              home() / "work");
}

TEST_F(ProfileFolders, EvidenceOfLocalData) {
    enum class Kind { Directory, File, LinkOutside };
    struct Case {
        const char* name;
        CoreProvider provider;
        const char* entry;
        Kind kind;
        bool checked;    // accepted by check_profile_dir
        bool discovered; // reported by discover_local_providers from the default folder
    };
    // The two columns differ where the rules do. A link leading out of home counts for discovery
    // but not for a chosen folder, while a folder named auth.json or state.vscdb passes the check
    // but is not discovered.
    const Case cases[] = {
        {"Claude projects folder", CoreProvider::Claude, "projects", Kind::Directory, true, true},
        {"Claude projects file", CoreProvider::Claude, "projects", Kind::File, false, false},
        {"Claude projects link outside", CoreProvider::Claude, "projects", Kind::LinkOutside, false,
         true},
        {"Codex auth.json file", CoreProvider::Codex, "auth.json", Kind::File, true, true},
        {"Codex auth.json folder", CoreProvider::Codex, "auth.json", Kind::Directory, true, false},
        {"Codex sessions folder", CoreProvider::Codex, "sessions", Kind::Directory, true, true},
        {"Codex sessions file", CoreProvider::Codex, "sessions", Kind::File, false, false},
        {"Codex sessions link outside", CoreProvider::Codex, "sessions", Kind::LinkOutside, false,
         true},
        {"Codex archived sessions folder", CoreProvider::Codex, "archived_sessions",
         Kind::Directory, true, true},
        {"Codex unrelated folder", CoreProvider::Codex, "log", Kind::Directory, false, false},
        {"Cursor state database", CoreProvider::Cursor, "User/globalStorage/state.vscdb",
         Kind::File, true, true},
        {"Cursor state database as a folder", CoreProvider::Cursor,
         "User/globalStorage/state.vscdb", Kind::Directory, true, false},
    };
    const auto default_relative = [](CoreProvider provider) -> fs::path {
        switch (provider) {
        case CoreProvider::Claude:
            return ".claude";
        case CoreProvider::Codex:
            return ".codex";
        case CoreProvider::Cursor:
            return ".config/Cursor";
        }
        return {};
    };
    // An entry may be nested, as User/globalStorage/state.vscdb is, so its parent is built first;
    // neither the file nor the link could be created without it.
    const auto place = [&](const fs::path& folder, const Case& c) {
        const auto entry = folder / c.entry;
        make_dir(entry.parent_path());
        switch (c.kind) {
        case Kind::Directory:
            make_dir(entry);
            break;
        case Kind::File:
            write_file(entry, "{}");
            break;
        case Kind::LinkOutside:
            fs::create_directory_symlink(outside_.path(), entry);
            break;
        }
    };
    for (const auto& c : cases) {
        // The case name gives each case its own folder, so entries from earlier cases cannot serve
        // as evidence.
        const auto chosen = home() / "chosen" / c.name;
        place(chosen, c);
        const auto checked = check_profile_dir(c.provider, chosen.string());
        EXPECT_EQ(checked.has_value(), c.checked) << c.name << ": " << error_of(checked);
        // Checking the text proves that the refusal came from missing evidence and not from the
        // folder's location.
        if (!c.checked) {
            EXPECT_EQ(error_of(checked), kNoEvidence) << c.name;
        }

        const auto default_folder = home() / default_relative(c.provider);
        place(default_folder, c);
        const CoreProvider ids[] = {c.provider};
        const auto expected = c.discovered ? nlohmann::json::array({core_provider_id(c.provider)})
                                           : nlohmann::json::array();
        EXPECT_EQ(discover_local_providers(ids), expected) << c.name;
        // Cases of one provider share this folder. A sessions folder left behind would make the
        // later "log" case look discovered. Removal deletes a link itself, not its target, so
        // outside_ stays intact.
        fs::remove_all(default_folder);
    }
}

TEST_F(ProfileFolders, DefaultFoldersFollowTheProvidersVariables) {
    EXPECT_EQ(default_profile_dir(CoreProvider::Claude), home_.path() / ".claude");
    EXPECT_EQ(default_profile_dir(CoreProvider::Codex), home_.path() / ".codex");
    EXPECT_EQ(default_profile_dir(CoreProvider::Cursor), home_.path() / ".config" / "Cursor");
    // No .codex folder exists in this test, so the default is answered without the checks a chosen
    // folder must pass.
    EXPECT_EQ(resolve_profile_dir(CoreProvider::Codex, std::nullopt), home_.path() / ".codex");

    ::setenv("CLAUDE_CONFIG_DIR", "/srv/claude-config", 1);
    ::setenv("CODEX_HOME", "relative/codex", 1); // used as it stands
    ::setenv("XDG_CONFIG_HOME", (outside_.path() / "config").c_str(), 1);
    EXPECT_EQ(default_profile_dir(CoreProvider::Claude), fs::path("/srv/claude-config"));
    EXPECT_EQ(default_profile_dir(CoreProvider::Codex), fs::path("relative/codex"));
    // This variable replaces only the .config part and Cursor is still appended, whereas the other
    // two variables name the whole folder.
    EXPECT_EQ(default_profile_dir(CoreProvider::Cursor), outside_.path() / "config" / "Cursor");

    // An empty variable names no folder.
    ::setenv("CLAUDE_CONFIG_DIR", "", 1);
    EXPECT_EQ(default_profile_dir(CoreProvider::Claude), home_.path() / ".claude");
}

TEST_F(ProfileFolders, DiscoveryLooksAtTheFirstThreeIdsInOrder) {
    make_dir(home() / ".claude" / "projects");
    make_dir(home() / ".codex" / "archived_sessions");
    make_dir(outside_.path() / "cursor-config" / "Cursor" / "User" / "globalStorage");
    // An empty file is enough: discovery does not need a readable database. The folder also lies
    // outside home, which discovery accepts.
    write_file(outside_.path() / "cursor-config" / "Cursor" / "User" / "globalStorage" /
                   "state.vscdb",
               "");
    ::setenv("XDG_CONFIG_HOME", (outside_.path() / "cursor-config").c_str(), 1);

    using P = CoreProvider;
    // The answer follows the order of the request, not a fixed provider order.
    const std::vector<P> all_three = {P::Cursor, P::Claude, P::Codex};
    EXPECT_EQ(discover_local_providers(all_three),
              nlohmann::json::array({"cursor", "claude", "codex"}));
    // Duplicates use up places: three times claude fills the limit, so codex is dropped although
    // its data exists.
    const std::vector<P> four = {P::Claude, P::Claude, P::Claude, P::Codex};
    EXPECT_EQ(discover_local_providers(four),
              nlohmann::json::array({"claude", "claude", "claude"}));
    EXPECT_EQ(discover_local_providers({}), nlohmann::json::array());

    // A Codex home named by CODEX_HOME without any data is simply not reported.
    ::setenv("CODEX_HOME", (outside_.path() / "empty-codex").c_str(), 1);
    // The .codex folder in home still holds archived sessions, so an empty answer shows that the
    // variable replaces that folder with no fallback to it.
    const std::vector<P> codex = {P::Codex};
    EXPECT_EQ(discover_local_providers(codex), nlohmann::json::array());
}

TEST_F(ProfileFolders, ValidateRefusesTheDefaultProfile) {
    make_dir(home() / ".codex" / "sessions");
    make_dir(home() / "second-codex" / "sessions");
    fs::create_directory_symlink(home() / ".codex", home() / "codex-link");

    EXPECT_EQ(validate_profile(CoreProvider::Codex, (home() / ".codex").string()),
              std::unexpected(std::string(kIsDefault)));
    // The link resolves to the default folder, so another spelling of the same place is refused
    // too.
    EXPECT_EQ(validate_profile(CoreProvider::Codex, (home() / "codex-link").string()),
              std::unexpected(std::string(kIsDefault)));
    EXPECT_EQ(validate_profile(CoreProvider::Codex, (home() / "second-codex" / ".").string()),
              (home() / "second-codex").string());
    // Refusals of the folder check come through unchanged.
    EXPECT_EQ(validate_profile(CoreProvider::Codex, "second-codex"),
              std::unexpected(std::string(kNotAbsolute)));

    // A default folder named by CODEX_HOME elsewhere in home is refused the same way.
    ::setenv("CODEX_HOME", (home() / "second-codex").c_str(), 1);
    EXPECT_EQ(validate_profile(CoreProvider::Codex, (home() / "second-codex").string()),
              std::unexpected(std::string(kIsDefault)));
    // Being the default is not tied to the name .codex: once CODEX_HOME points elsewhere, this
    // folder is accepted like any other.
    EXPECT_EQ(validate_profile(CoreProvider::Codex, (home() / ".codex").string()),
              (home() / ".codex").string());
}

// A unit object has exactly one key, the id, with null as its value. Another value, a second key
// or different letter case is refused.
TEST(ReadProviderIdArg, AcceptsATextOrAUnitObject) {
    struct Case {
        const char* json;
        std::optional<CoreProvider> provider;
    };
    const Case cases[] = {
        {R"("claude")", CoreProvider::Claude},
        {R"("codex")", CoreProvider::Codex},
        {R"({"cursor":null})", CoreProvider::Cursor},
        {R"("Claude")", std::nullopt},
        {R"("openai")", std::nullopt},
        {R"({"codex":1})", std::nullopt},
        {R"({"codex":null,"cursor":null})", std::nullopt},
        {R"({"Codex":null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"(["claude"])", std::nullopt},
        {R"(3)", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = read_provider_id_arg(nlohmann::json::parse(c.json));
        EXPECT_EQ(read.has_value(), c.provider.has_value()) << c.json;
        // A mismatch was already reported above; the guard keeps it from turning into a read of an
        // empty result.
        if (read && c.provider) {
            EXPECT_EQ(*read, *c.provider) << c.json;
        }
        if (!read) {
            EXPECT_EQ(read.error(), R"(expected a provider id: "claude", "codex" or "cursor")");
        }
    }
}

} // namespace
} // namespace tessaline
