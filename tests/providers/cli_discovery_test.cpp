/*
 * Checks which file the search for the Claude and Codex programs settles on, given a folder tree
 * and a set of environment variables. A test describes its tree as a list of entries, lay_out
 * builds it in a temporary folder, and search_below makes a context whose home and system folders
 * lie inside that tree, so programs installed on the machine do not affect the result. The table
 * tests use a new tree for each case where leftovers could change the outcome. Some tests also
 * move the process's working folder into the tree, to show that relative variables are not
 * resolved against it.
 */
#include "providers/cli_discovery.h"

#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tessaline {
namespace {

namespace fs = std::filesystem;

// A real native executable: discovery must accept what the compiler produces.
const fs::path kNativeProgram = TESSALINE_FAKE_BIN_DIR "/scripted_cli";

// One entry of a laid-out tree: a path below the test folder and what it is: "native" (a copy
// of a real executable), "script" (an npm or shell launcher), "placeholder" (the text npm leaves
// where an install script would have put a native build), "byte" (a one-byte file), "dir", or
// "->TARGET" (a symbolic link; TARGET as written, relative to the link's folder or absolute).
struct Entry {
    std::string path;
    std::string kind;
};

// Replaces the file's whole content. The parent folder must already exist, as an ofstream does not
// create it.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Entries are made in list order and parent folders appear as needed, so a folder entry can later
// gain files. A link may be listed before its target, or have none at all.
void lay_out(const fs::path& base, const std::vector<Entry>& entries) {
    for (const auto& [relative, kind] : entries) {
        const fs::path path = base / relative;
        fs::create_directories(path.parent_path());
        if (kind == "native") {
            // Overwriting lets a path be laid out twice; a symbolic link, by contrast, throws when
            // its path is taken.
            fs::copy_file(kNativeProgram, path, fs::copy_options::overwrite_existing);
        } else if (kind == "script") {
            write_bytes(path, "#!/usr/bin/env node\nrequire('../lib/main.js');\n");
        } else if (kind == "placeholder") {
            write_bytes(path, "This file is replaced by the native build when the package's "
                              "install script runs.\n");
        } else if (kind == "byte") {
            write_bytes(path, "\x7f");
        } else if (kind == "dir") {
            fs::create_directories(path);
        } else if (kind.starts_with("->")) {
            // Drops the two characters of "->" and stores the rest unchanged, so
            // "->../versions/2.1.0/claude" in p1 points to versions/2.1.0/claude beside p1.
            fs::create_symlink(kind.substr(2), path);
        } else {
            // Leaves lay_out at once with the tree half built, but the calling test carries on
            // with the failure recorded.
            FAIL() << "unknown entry kind " << kind;
        }
    }
}

// `text` with every "{tmp}" replaced by `base`.
std::string with_base(std::string text, const fs::path& base) {
    // Each round searches from the start again, so `base` must not itself contain "{tmp}" or the
    // loop would not end.
    for (auto at = text.find("{tmp}"); at != std::string::npos; at = text.find("{tmp}")) {
        text.replace(at, 5, base.string());
    }
    return text;
}

// Where npm puts a platform build inside the package folder `package`.
std::string platform_build(const std::string& package, const CodexPlatformPackage& platform,
                           const std::string& tail) {
    // The platform package is nested in the package's own node_modules, and its build sits under
    // vendor and the target triple; `tail` is the part that differs between layouts, such as
    // "bin/codex".
    return package + "/node_modules/@openai/" + std::string(platform.package) + "/vendor/" +
           std::string(platform.target_triple) + "/" + tail;
}

// Makes `folder` the working folder for the life of the object.
class WorkingFolder {
public:
    // The old folder is saved before the change so the destructor can go back to it. The working
    // folder belongs to the whole process, so a missed restore would reach later tests.
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(previous_); }
    // A copy would restore the folder a second time, at some later point.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path previous_;
};

// A search that sees only the tree below `base`: its home folder is "home" (when there is one),
// its system folders are below "root", and "{tmp}" in `env` stands for `base`.
CliSearchContext search_below(const fs::path& base, const std::vector<std::string>& env,
                              bool with_home) {
    CliSearchContext search;
    for (const auto& entry : env) {
        search.env.push_back(with_base(entry, base));
    }
    // With no home the field keeps its default, which is how the cases without a home folder are
    // expressed; a "home" folder in the tree is then not searched.
    if (with_home) {
        search.home = base / "home";
    }
    search.system_root = base / "root";
    return search;
}

// Gives each test its own temporary tree and a context that sees only it. By default there are no
// variables, not even PATH, but there is a home folder.
class CliDiscovery : public ::testing::Test {
protected:
    CliSearchContext context(const std::vector<std::string>& env = {},
                             bool with_home = true) const {
        return search_below(tmp.path(), env, with_home);
    }

    // Must stay declared before `home`, which is initialised from it.
    testing::TempDir tmp;
    fs::path home = tmp / "home";
};

// The same file, however the two paths reach it.
void expect_same_file(const std::optional<fs::path>& found, const fs::path& expected) {
    // Stops the helper before an empty result is dereferenced below.
    ASSERT_TRUE(found.has_value()) << "expected " << expected;
    // Resolves links on both sides, as the search may return a path through a link. The weak form
    // also accepts a path that does not exist, so a wrong result shows up as a mismatch and not as
    // an exception.
    EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(expected));
}

TEST_F(CliDiscovery, PathKeepsOnlyItsAbsolutePieces) {
    // Empty and relative pieces would mean the working folder; each holds a tempting candidate.
    lay_out(tmp.path(), {{"cwd/claude", "native"},
                         {"cwd/codex", "native"},
                         {"cwd/bin/claude", "native"},
                         {"cwd/bin/codex", "native"},
                         {"cwd/rel/claude", "native"},
                         {"cwd/rel/codex", "native"},
                         {"usr-bin", "dir"},
                         {"abs/claude", "native"},
                         {"abs/codex", "native"}});
    WorkingFolder cwd(tmp / "cwd");
    // The pieces are "bin", an empty one, usr-bin, "rel" and abs. Resolved against cwd, the first,
    // second and fourth would each find a program; usr-bin is absolute but holds none, so abs has
    // to win. No home is given, to keep the outcome down to PATH.
    const auto search = context({"PATH=bin::{tmp}/usr-bin:rel:{tmp}/abs"}, false);

    EXPECT_EQ(find_claude_cli(search), tmp / "abs/claude");
    EXPECT_EQ(find_codex_cli(search), tmp / "abs/codex");
}

TEST_F(CliDiscovery, ClaudeIsTheFirstNativeFileInSearchOrder) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::vector<std::string> env;
        bool with_home;
        // Relative to the case's tree; empty means nothing may be found.
        std::optional<std::string> expected;
    };
    // Most cases put an unusable or later-ranked candidate next to the right one, so a wrong order
    // or a missing check gives a different path and not just an empty result.
    const Case cases[] = {
        {"a launcher script that comes first is skipped",
         {{"p1/claude", "script"}, {"p2/claude", "native"}},
         {"PATH={tmp}/p1:{tmp}/p2"},
         true,
         "p2/claude"},
        {"a one-byte file, a folder and a dangling link are skipped",
         {{"p1/claude", "byte"},
          {"home/.local/bin/claude", "dir"},
          {"home/.bun/bin/claude", "->missing"},
          {"home/bin/claude", "native"}},
         {"PATH={tmp}/p1"},
         true,
         "home/bin/claude"},
        {"npm's placeholder behind the package's bin link is skipped",
         {{"npm/lib/node_modules/@anthropic-ai/claude-code/bin/claude.exe", "placeholder"},
          {"npm/bin/claude", "->../lib/node_modules/@anthropic-ai/claude-code/bin/claude.exe"},
          {"home/.local/bin/claude", "native"}},
         {"PATH={tmp}/npm/bin"},
         true,
         "home/.local/bin/claude"},
        {"a link to a native file is taken as the link",
         {{"p1/claude", "->../versions/2.1.0/claude"}, {"versions/2.1.0/claude", "native"}},
         {"PATH={tmp}/p1"},
         true,
         "p1/claude"},
        {"the home folders come before the system folders",
         {{"home/.local/bin/claude", "native"}, {"root/usr/local/bin/claude", "native"}},
         {},
         true,
         "home/.local/bin/claude"},
        {"Homebrew comes before /usr/local/bin",
         {{"root/home/linuxbrew/.linuxbrew/bin/claude", "native"},
          {"root/usr/local/bin/claude", "native"}},
         {},
         true,
         "root/home/linuxbrew/.linuxbrew/bin/claude"},
        {"without a home folder only PATH and the system folders count",
         {{"home/.local/bin/claude", "native"}, {"root/usr/local/bin/claude", "native"}},
         {},
         false,
         "root/usr/local/bin/claude"},
        {"only launchers: nothing", {{"home/.local/bin/claude", "script"}}, {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir case_dir;
        lay_out(case_dir.path(), c.entries);
        // Compared as written, without resolving links: for the linked case p1/claude is required,
        // and versions/2.1.0/claude would fail even though it is the same file.
        auto found = find_claude_cli(search_below(case_dir.path(), c.env, c.with_home));
        if (c.expected) {
            EXPECT_EQ(found, case_dir / *c.expected);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

TEST_F(CliDiscovery, NpmLauncherLeadsToThePlatformBuildOfThisHost) {
    // What "npm install -g @openai/codex" leaves under /usr/local.
    const auto platforms = codex_platform_packages();
    // Fatal on a mismatch, because the checks below index entries 0 and 1.
    ASSERT_EQ(platforms.size(), 2U);
    const std::string package = "root/usr/local/lib/node_modules/@openai/codex";
    std::vector<Entry> entries{
        {package + "/bin/codex.js", "script"},
        {"root/usr/local/bin/codex", "->../lib/node_modules/@openai/codex/bin/codex.js"}};
    // Both builds are present at first, so the first check proves that entry 0 is preferred, not
    // merely that it is found.
    for (const auto& platform : platforms) {
        entries.push_back({platform_build(package, platform, "bin/codex"), "native"});
    }
    lay_out(tmp.path(), entries);

    // The codex on the system path is a link to a script and is no result itself; it has to lead
    // to the package, and from there to the build nested in it.
    expect_same_file(find_codex_cli(context()),
                     tmp / platform_build(package, platforms[0], "bin/codex"));

    // With only the other architecture's build it is still found.
    fs::remove(tmp / platform_build(package, platforms[0], "bin/codex"));
    expect_same_file(find_codex_cli(context()),
                     tmp / platform_build(package, platforms[1], "bin/codex"));
}

TEST_F(CliDiscovery, VoltaShimIsRefusedAndItsFolderIsSearchedFurther) {
    const auto host = codex_platform_packages().front();
    const std::string build = "home/.local/lib/node_modules/@openai/codex/vendor/" +
                              std::string(host.target_triple) + "/codex/codex";
    // The shim is a byte copy of the same executable other tests accept, so its content cannot be
    // the reason for the refusal. The codex link two levels away leads to it and has to be refused
    // as well.
    lay_out(tmp.path(), {{"home/.volta/bin/volta-shim", "native"},
                         {"home/.local/bin/codex", "->../../.volta/bin/volta-shim"},
                         {build, "native"}});

    EXPECT_FALSE(is_native_executable(home / ".local/bin/codex"));
    EXPECT_FALSE(is_native_executable(home / ".volta/bin/volta-shim"));
    // The refusal does not end the search: .local/bin gives way to .local/lib/node_modules, where
    // the package carries its build under vendor as codex/codex, without a nested platform
    // package.
    expect_same_file(find_codex_cli(context()), tmp / build);
}

TEST_F(CliDiscovery, CodexRootsFromVariablesAndTheirDefaults) {
    const auto host = codex_platform_packages().front();
    const std::string vendor = "vendor/" + std::string(host.target_triple);
    // A package folder's platform build, in the npm layout the launcher itself uses.
    const auto in_package = [&](const std::string& package) {
        return platform_build(package, host, "bin/codex");
    };
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::vector<Entry> entries;
        std::optional<std::string> expected; // the entry that must be found
        // Stands last with a default, so only the case without a home folder has to name it.
        bool with_home = true;
    };
    // In this layout the platform package is a sibling of codex in the same @openai folder, not
    // nested inside it. The global node_modules entry is just a link, so the sibling is reached
    // only by way of the link's target.
    const std::string pnpm_store = "pnpm/global/5/node_modules/.pnpm/@openai+codex@0.50.0/"
                                   "node_modules/@openai";
    // Each tree holds a single usable build, so a case passes only when its own root is searched.
    // Where a variable has a default, as with nvm, fnm and pnpm, a case without the variable puts
    // the build below the home folder. Cases that expect nothing still contain a build, which
    // shows that the root was left out and not that the tree was empty.
    const Case cases[] = {
        {"NVM_DIR",
         {"NVM_DIR={tmp}/nvm"},
         {{"nvm/versions/node/v20.11.0/bin/codex", "native"}},
         "nvm/versions/node/v20.11.0/bin/codex"},
        {"a relative NVM_DIR is ignored",
         {"NVM_DIR=nvm"},
         {{"nvm/versions/node/v20.11.0/bin/codex", "native"}},
         {}},
        {"nvm in the home folder",
         {},
         {{"home/.nvm/versions/node/v18.20.1/bin/codex", "native"}},
         "home/.nvm/versions/node/v18.20.1/bin/codex"},
        {"FNM_DIR",
         {"FNM_DIR={tmp}/fnm"},
         {{"fnm/node-versions/v22.1.0/installation/bin/codex", "native"}},
         "fnm/node-versions/v22.1.0/installation/bin/codex"},
        {"fnm under XDG_DATA_HOME",
         {"XDG_DATA_HOME={tmp}/data"},
         {{"data/fnm/node-versions/v22.1.0/installation/bin/codex", "native"}},
         "data/fnm/node-versions/v22.1.0/installation/bin/codex"},
        {"fnm in the default data folder",
         {},
         {{"home/.local/share/fnm/node-versions/v22.1.0/installation/bin/codex", "native"}},
         "home/.local/share/fnm/node-versions/v22.1.0/installation/bin/codex"},
        {"cargo", {}, {{"home/.cargo/bin/codex", "native"}}, "home/.cargo/bin/codex"},
        {"VOLTA_HOME",
         {"VOLTA_HOME={tmp}/volta"},
         {{in_package("volta/tools/image/packages/@openai/codex/lib/node_modules/@openai/codex"),
           "native"}},
         in_package("volta/tools/image/packages/@openai/codex/lib/node_modules/@openai/codex")},
        {"BUN_INSTALL, build inside the package itself",
         {"BUN_INSTALL={tmp}/bun"},
         {{"bun/install/global/node_modules/@openai/codex/" + vendor + "/codex/codex", "native"}},
         "bun/install/global/node_modules/@openai/codex/" + vendor + "/codex/codex"},
        {"PNPM_HOME, package linked into pnpm's store beside its platform build",
         {"PNPM_HOME={tmp}/pnpm"},
         {{pnpm_store + "/codex/bin/codex.js", "script"},
          {pnpm_store + "/" + std::string(host.package) + "/" + vendor + "/bin/codex", "native"},
          {"pnpm/global/5/node_modules/@openai/codex",
           "->../.pnpm/@openai+codex@0.50.0/node_modules/@openai/codex"}},
         pnpm_store + "/" + std::string(host.package) + "/" + vendor + "/bin/codex"},
        {"pnpm in the default data folder",
         {},
         {{in_package("home/.local/share/pnpm/global/5/node_modules/@openai/codex"), "native"}},
         in_package("home/.local/share/pnpm/global/5/node_modules/@openai/codex")},
        {"without a home folder no package folder is searched",
         {},
         {{"home/.bun/install/global/node_modules/@openai/codex/" + vendor + "/bin/codex",
           "native"}},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir case_dir;
        lay_out(case_dir.path(), c.entries);
        // Relative variables would resolve against the working folder: make that the tree.
        WorkingFolder cwd(case_dir.path());
        // `cwd` was declared after `case_dir`, so it is destroyed first and the process has left
        // the tree before the folder object goes away.
        auto found = find_codex_cli(search_below(case_dir.path(), c.env, c.with_home));
        if (c.expected) {
            expect_same_file(found, case_dir / *c.expected);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

TEST_F(CliDiscovery, OneByteCodexIsNoExecutable) {
    // Neither file qualifies: one is too short to hold the four-byte magic, the other is a script
    // that does not sit in an npm package, so there is no build to follow it to.
    lay_out(tmp.path(), {{"home/.local/bin/codex", "byte"}, {"home/bin/codex", "script"}});
    EXPECT_FALSE(is_native_executable(home / ".local/bin/codex"));
    EXPECT_EQ(find_codex_cli(context()), std::nullopt);
}

TEST_F(CliDiscovery, ACodexThatIsNoProgramFirstOnPathIsPassedOver) {
    for (const char* kind : {"script", "placeholder"}) {
        SCOPED_TRACE(kind);
        testing::TempDir case_dir;
        // p2 is on the same PATH, so finding it shows that a bad first match does not end the
        // walk. With no home folder, PATH is the only place in this tree that holds a codex.
        lay_out(case_dir.path(), {{"p1/codex", kind}, {"p2/codex", "native"}});
        EXPECT_EQ(find_codex_cli(search_below(case_dir.path(), {"PATH={tmp}/p1:{tmp}/p2"}, false)),
                  case_dir / "p2/codex");
    }
}

TEST_F(CliDiscovery, ANativeExecutableBeginsWithTheElfMagic) {
    struct Case {
        const char* name;
        std::string bytes;
        bool native;
    };
    // The literal is split because a hex escape takes as many hex digits as follow: in one piece,
    // the E of ELF would be read as part of the number after \x.
    const std::string magic = "\x7f"
                              "ELF";
    // The first four bytes decide: the magic with nothing after it passes, while three of its
    // bytes, or the same four in another order, do not.
    const Case cases[] = {
        {"the magic alone", magic, true},
        {"the magic cut short", magic.substr(0, 3), false},
        {"the magic's letters without its first byte", "ELF\x7f", false},
        {"a launcher", "#!/bin/sh\nexec node cli.js\n", false},
        {"text", "claude native binary not installed\n", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tmp / "candidate";
        write_bytes(file, c.bytes);
        EXPECT_EQ(is_native_executable(file), c.native);
        fs::create_directories(tmp / "bin");
        // All cases share one tree, so the previous candidate has to be overwritten. The search
        // must then agree with the direct check on the same bytes.
        fs::copy_file(file, tmp / "bin/claude", fs::copy_options::overwrite_existing);
        EXPECT_EQ(find_claude_cli(context({"PATH={tmp}/bin"}, false)).has_value(), c.native);
    }
    EXPECT_TRUE(is_native_executable(kNativeProgram));
}

TEST_F(CliDiscovery, PackageWhoseParentIsMissingHasNoBuild) {
    // Both calls must return empty rather than throw: the first package has no parent folder to
    // look in, and the root is its own parent.
    EXPECT_EQ(find_codex_in_package(tmp / "missing/@openai/codex"), std::nullopt);
    EXPECT_EQ(find_codex_in_package("/"), std::nullopt);
}

TEST_F(CliDiscovery, VersionFoldersComeNewestFirst) {
    lay_out(tmp.path(), {{"nvm/v18.20.1", "dir"},
                         {"nvm/v20.11.0", "dir"},
                         {"nvm/v9.9.9", "dir"},
                         {"nvm/lts", "dir"},
                         // Odd names: two leading "v"s, a "+" sign, a piece that is no number,
                         // a prefix of another key, an overflowing number, and a plain file.
                         {"odd/vv3", "dir"},
                         {"odd/+4.0", "dir"},
                         {"odd/18.x", "dir"},
                         {"odd/18", "dir"},
                         {"odd/99999999999999999999999", "dir"},
                         {"odd/2.+1", "byte"}});

    // Pieces compare as numbers: 20 comes before 18 and 18 before 9, where text order would put
    // v9.9.9 first. A name without a number, such as lts, goes last.
    const std::vector<fs::path> nvm{tmp / "nvm/v20.11.0/bin", tmp / "nvm/v18.20.1/bin",
                                    tmp / "nvm/v9.9.9/bin", tmp / "nvm/lts/bin"};
    EXPECT_EQ(list_version_dirs(tmp / "nvm", "bin"), nvm);

    // Traced by key: 18.x outranks 18, as the longer key beats its own prefix; then +4.0 counts as
    // 4, vv3 as 3 and 2.+1 as 2. The overflowing name sorts last, not first as its size would
    // suggest.
    const std::vector<fs::path> odd{tmp / "odd/18.x/x", tmp / "odd/18/x",
                                    tmp / "odd/+4.0/x", tmp / "odd/vv3/x",
                                    tmp / "odd/2.+1/x", tmp / "odd/99999999999999999999999/x"};
    // The subfolder is appended without being looked for: no "x" exists in this tree, and 2.+1 is
    // listed although it is a plain file.
    EXPECT_EQ(list_version_dirs(tmp / "odd", "x"), odd);

    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(list_version_dirs(tmp / "missing", "bin").empty());
}

TEST_F(CliDiscovery, OnlyTheNewest32VersionFoldersAreVisited) {
    std::vector<Entry> entries;
    // Forty folders with a limit of 32 leave v40 down to v9; v8 is the 33rd and the first to be
    // cut.
    for (int major = 1; major <= 40; ++major) {
        entries.push_back({"nvm/versions/node/v" + std::to_string(major) + ".0.0", "dir"});
    }
    // The only codex sits in a version too old to be visited.
    entries.push_back({"nvm/versions/node/v8.0.0/bin/codex", "native"});
    lay_out(tmp.path(), entries);

    auto dirs = list_version_dirs(tmp / "nvm/versions/node", "bin");
    ASSERT_EQ(dirs.size(), 32U);
    EXPECT_EQ(dirs.front(), tmp / "nvm/versions/node/v40.0.0/bin");
    EXPECT_EQ(dirs.back(), tmp / "nvm/versions/node/v9.0.0/bin");
    // The program in v8 is a real one, so an empty result can only come from the limit. It also
    // shows that the search itself keeps to the limit, not just the listing.
    EXPECT_EQ(find_codex_cli(context({"NVM_DIR={tmp}/nvm"})), std::nullopt);
}

} // namespace
} // namespace tessaline
