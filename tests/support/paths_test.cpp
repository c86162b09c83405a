/*
 * Pins how paths are compared and resolved, which folders are chosen from the environment, and how
 * missing folders are created. The comparisons work on path text alone, while canonical_path and
 * create_private_folders are tried on real files in a temporary folder. Tests of folder choice set
 * their variables through ScopedEnv, whose destructor puts the old values back, so each guard has
 * to live until the last call that reads the environment. Where the result depends on the machine,
 * the expected value is worked out at run time.
 */
#include "support/paths.h"

#include "fixtures/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessaline {
namespace {

using std::filesystem::path;
using testing::TempDir;

TEST(SamePathComponents, IgnoresEmptyAndDotComponentsOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},     {"/a/b/", "/a/b", true},     {"/a//b", "/a/b", true},
        {"/a/./b/.", "/a/b", true}, {"./a", "a", true},          {"/", "/", true},
        {"/", "/.", true},          {"/a/b", "a/b", false}, // the root still counts
        {"/a/b/..", "/a", false},                           // ".." is not resolved
        {"/a/b", "/a/B", false},                            // case matters
        {"/a/b", "/a/bc", false},                           // whole names, not prefixes
        {"/a/b", "/a/b/c", false},  {"/a/b c", "/a/b/c", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_path_components(c.a, c.b), c.same) << c.a << " vs " << c.b;
        // Swapped arguments must give the same answer, so each row also covers its mirror image.
        EXPECT_EQ(same_path_components(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

TEST(PathIsWithin, ComparesWholeLeadingComponents) {
    struct Case {
        const char* inner;
        const char* outer;
        bool allow_equal;
        bool within;
    };
    // /home/user begins with the text /home/u but is a different component, so a plain prefix test
    // would get it wrong. allow_equal matters when both paths have the same components: /home is
    // still outside /home/u with the flag set, because it is the parent.
    const Case cases[] = {
        {"/home/u/.codex", "/home/u", false, true},
        {"/home/u/.codex/", "/home/u/", false, true},
        {"/home/u/./a/b", "/home/u", false, true},
        {"/home/u", "/home/u", false, false},
        {"/home/u/", "/home/u", false, false},
        {"/home/u/", "/home/u", true, true},
        {"/home/u", "/home/u/.", true, true},
        {"/home/user", "/home/u", false, false},
        {"/home", "/home/u", true, false},
        {"home/u/a", "/home/u", false, false},
        {"/home/u/../v", "/home/u", false, true}, // only a canonical path settles this
        {"/anything", "/", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_is_within(c.inner, c.outer, c.allow_equal), c.within)
            << c.inner << " in " << c.outer << " allow_equal=" << c.allow_equal;
    }
}

TEST(CanonicalPath, ResolvesLinksAndDotsOfExistingPaths) {
    TempDir dir;
    // The temporary folder may itself be reached through a link. Expected paths are built from the
    // resolved form, as they would not match otherwise.
    const auto real = canonical_path(dir.path());
    ASSERT_TRUE(real.has_value());
    std::filesystem::create_directories(*real / "target/sub");
    std::filesystem::create_directory_symlink(*real / "target", *real / "link");

    // Resolved step by step, link leads to target, sub/.. goes down and back up, and the final
    // sub/. ends at target/sub.
    EXPECT_EQ(canonical_path(*real / "link/sub/../sub/."), *real / "target/sub");
    // The folder before the last component exists, yet the call must fail instead of returning a
    // partly resolved path.
    auto missing = canonical_path(*real / "link/absent");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

// Sets or removes environment variables for one test and restores them afterwards. Only this
// test process is touched, and these tests start no threads.
class ScopedEnv {
public:
    // A null value means that the variable is to be unset. The old value is saved before the new
    // one is set, or there would be nothing to go back to.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // Copied into a string, because the pointer from getenv may no longer be valid after
            // the variable is changed.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            set(name, value);
        }
    }
    // A variable that was unset before is removed again, not left behind as an empty one.
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            set(name.c_str(), value ? value->c_str() : nullptr);
        }
    }
    // Two copies would both restore the environment, and the later one could undo a change made in
    // between.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // The last argument of setenv lets it overwrite. With 0, a variable that already exists would
    // keep its old value.
    static void set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // nullopt stands for a variable that was unset, which differs from one that was set to an
    // empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Works out the fallback that home_dir() is expected to reach, since it differs between machines
// and users. Without an entry, or with a folder that is not absolute, the expectation is no home
// at all.
std::optional<path> password_home() {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
        return std::nullopt;
    }
    // getpwuid returns storage that a later call may overwrite, so the folder is copied into a
    // path before returning.
    return path(entry->pw_dir);
}

TEST(HomeDir, AbsoluteHomeElseThePasswordDatabase) {
    {
        ScopedEnv env{{"HOME", "/srv/someone"}};
        EXPECT_EQ(home_dir(), path("/srv/someone"));
    }
    // Relative, empty and unset all have to lead to the password database. The cast gives the list
    // one common element type, which a bare nullptr would not allow.
    for (const char* unusable : {"relative/home", "", static_cast<const char*>(nullptr)}) {
        ScopedEnv env{{"HOME", unusable}};
        EXPECT_EQ(home_dir(), password_home()) << (unusable ? unusable : "(unset)");
    }
}

TEST(XdgFolders, VariableWhenAbsoluteElseUnderHome) {
    struct Case {
        const char* variable;
        // The function under test, held as a pointer so that one loop can cover all three folders.
        std::optional<path> (*folder)();
        const char* fallback;
    };
    const Case cases[] = {
        {"XDG_CACHE_HOME", xdg_cache_home, "/h/.cache"},
        {"XDG_DATA_HOME", xdg_data_home, "/h/.local/share"},
        {"XDG_CONFIG_HOME", xdg_config_home, "/h/.config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            // HOME is set here as well, so a result under /h would show that the variable had been
            // passed over.
            ScopedEnv env{{"HOME", "/h"}, {c.variable, "/elsewhere/x"}};
            EXPECT_EQ(c.folder(), path("/elsewhere/x"));
        }
        for (const char* ignored : {"relative/x", "", static_cast<const char*>(nullptr)}) {
            // A relative, empty or unset variable is treated as absent. HOME is fixed at /h, so
            // the fallback does not depend on who runs the test.
            ScopedEnv env{{"HOME", "/h"}, {c.variable, ignored}};
            EXPECT_EQ(c.folder(), path(c.fallback));
        }
    }
}

TEST(AppFolders, BundleIdentifierUnderCacheAndData) {
    // Both routes in one setup: the cache folder comes from its own variable, while the data
    // folder falls back to HOME because its variable is unset.
    ScopedEnv env{{"HOME", "/h"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_DATA_HOME", nullptr}};
    EXPECT_EQ(app_cache_dir(), path("/c/app.tessaline.desktop"));
    EXPECT_EQ(app_data_dir(), path("/h/.local/share/app.tessaline.desktop"));
}

TEST(TemporaryFolders, FallBackInOrder) {
    TempDir runtime;
    // The rows keep pointers into this string, so it has to outlive the table.
    const std::string runtime_text = runtime.path().string();
    struct Case {
        const char* tmpdir;
        const char* runtime;
        std::optional<path> runtime_dir;
        path temp_dir;
        path private_temp_dir;
    };
    // An absolute TMPDIR wins for both temporary folders. Without one, temp_dir() goes straight to
    // /tmp, while private_temp_dir() tries the runtime folder first. In the second row that gives
    // /tmp for one and the runtime folder for the other. A runtime folder counts when it is
    // absolute and exists, so a missing or relative one gives nullopt and both end at /tmp.
    const Case cases[] = {
        {"/scratch", runtime_text.c_str(), runtime.path(), "/scratch", "/scratch"},
        {nullptr, runtime_text.c_str(), runtime.path(), "/tmp", runtime.path()},
        {"relative", runtime_text.c_str(), runtime.path(), "/tmp", runtime.path()},
        {nullptr, "/no/such/runtime/folder", std::nullopt, "/tmp", "/tmp"},
        {nullptr, "run/user/1000", std::nullopt, "/tmp", "/tmp"},
        {nullptr, nullptr, std::nullopt, "/tmp", "/tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.tmpdir ? c.tmpdir : "(unset)") << " / "
                                          << (c.runtime ? c.runtime : "(unset)"));
        ScopedEnv env{{"TMPDIR", c.tmpdir}, {"XDG_RUNTIME_DIR", c.runtime}};
        EXPECT_EQ(runtime_dir(), c.runtime_dir);
        EXPECT_EQ(temp_dir(), c.temp_dir);
        EXPECT_EQ(private_temp_dir(), c.private_temp_dir);
    }
}

TEST(CreatePrivateFolders, MakesMissingFoldersOwnerOnlyAndLeavesExistingOnes) {
    testing::CommonUmask umask;
    struct Case {
        const char* name;
        // Parents have to be listed before their children, because the loop below makes one level
        // at a time.
        std::vector<std::pair<std::string, unsigned>> existing; // made beforehand, with a mode
        std::vector<std::pair<std::string, unsigned>> after;
    };
    // Folders that get created must be 0700 at each level, not just the last. Those that exist
    // keep their mode even when it is wider: 0755 and 0750 stay in the second row, and the target
    // itself stays at 0775 in the third.
    const Case cases[] = {
        {"a fresh home",
         {},
         {{".local", 0700}, {".local/share", 0700}, {".local/share/app.tessaline.desktop", 0700}}},
        {"existing base folders",
         {{".local", 0755}, {".local/share", 0750}},
         {{".local", 0755}, {".local/share", 0750}, {".local/share/app.tessaline.desktop", 0700}}},
        {"the folder itself exists",
         {{".local", 0755}, {".local/share", 0755}, {".local/share/app.tessaline.desktop", 0775}},
         {{".local", 0755}, {".local/share", 0755}, {".local/share/app.tessaline.desktop", 0775}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        // The mode is set with chmod after creation, because the mode of a new folder is reduced
        // by the umask and 0775 might not come out as written.
        for (const auto& [name, mode] : c.existing) {
            std::filesystem::create_directory(home / name);
            ::chmod((home / name).c_str(), mode);
        }
        ASSERT_TRUE(create_private_folders(home / ".local/share/app.tessaline.desktop"));
        for (const auto& [name, mode] : c.after) {
            EXPECT_EQ(testing::permission_bits(home / name), mode) << name;
        }
    }
}

TEST(CreatePrivateFolders, GoesThroughLinksToFoldersAndStopsAtAnythingElse) {
    testing::CommonUmask umask;
    TempDir dir;
    std::filesystem::create_directory(dir / "target");
    ::chmod((dir / "target").c_str(), 0755);
    std::filesystem::create_directory_symlink(dir / "target", dir / "link");
    // The path runs through a link and ends in a slash. The link has to be followed, and the empty
    // last component must not stop cache from being made.
    ASSERT_TRUE(create_private_folders(dir / "link/cache/"));
    // The folder behind the link already existed, so its mode stays, while the new cache folder
    // inside it is owner-only.
    EXPECT_EQ(testing::permission_bits(dir / "target"), 0755U);
    EXPECT_EQ(testing::permission_bits(dir / "target/cache"), 0700U);

    dir.write("plain", "x");
    std::filesystem::create_symlink(dir / "plain", dir / "file-link");
    // The file blocks the way in three places: as the target itself, as a parent two levels up,
    // and behind a link. Each gives the same error, so a caller need not tell them apart.
    for (const char* blocked : {"plain", "plain/sub/folder", "file-link/sub"}) {
        const auto made = create_private_folders(dir / blocked);
        ASSERT_FALSE(made.has_value()) << blocked;
        EXPECT_EQ(made.error(), std::errc::not_a_directory) << blocked;
    }
    // The refused calls must not have replaced or emptied the file that stood in the way.
    EXPECT_EQ(testing::read_file(dir / "plain"), "x");
}

} // namespace
} // namespace tessaline
