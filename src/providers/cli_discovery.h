#pragma once

// Finding the providers' own command-line tools (the native Claude Code CLI, the Codex CLI)
// without asking a shell: a fixed list of the places where these tools are commonly installed is
// searched in a fixed order, and the first candidate that is a native executable (an ELF file)
// wins. Script launchers ("#!") and version-manager shims are refused, because they need an
// interpreter or a shell environment that a child started with an explicit environment does not
// have; so is anything else that is not a program, such as the text placeholder npm leaves where
// an install script would have put the native build.
//
// Nothing is remembered between searches, so a tool installed or upgraded while the program
// runs is found by the next search; only a folder that stopped answering is passed over while a
// worker is still held on it (support/held_place.h). A miss is an absent result; each caller
// words it.

#include "support/held_place.h"
#include "support/process.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// What a search reads from its surroundings. Tests point every part of it at a temporary tree.
struct CliSearchContext {
    // The variables the search reads, "KEY=VALUE": PATH, NVM_DIR, FNM_DIR, VOLTA_HOME,
    // BUN_INSTALL, PNPM_HOME and XDG_DATA_HOME.
    std::vector<std::string> env;
    // The user's home folder; without one only PATH and the system folders are searched.
    std::optional<std::filesystem::path> home;
    // Where the fixed system folders ("usr/local/bin" and the like) are looked up.
    std::filesystem::path system_root = "/";

    // This process's environment and home folder, the real system folders.
    static CliSearchContext of_this_process();
};

// The absolute pieces of PATH, in order. Empty and relative pieces would mean "the working
// folder", which is nobody's install location, so they are left out.
std::vector<std::filesystem::path> cli_path_folders(const CliSearchContext& context);

// The system-wide bin folders where tools are installed outside PATH: Homebrew on Linux
// ("/home/linuxbrew/.linuxbrew/bin") and "/usr/local/bin", below the context's system root.
std::vector<std::filesystem::path> cli_system_bin_folders(const CliSearchContext& context);

// One platform build inside a Codex npm package: the target triple of its vendor folder and
// the name of the npm package that carries it.
struct CodexPlatformPackage {
    std::string_view target_triple;
    std::string_view package;
};

// The platform builds a Codex package is searched for, the host's architecture first: a build
// for the other architecture cannot run here, but it is still better than nothing on a machine
// with an emulator registered.
std::vector<CodexPlatformPackage> codex_platform_packages();

// The outcome of a search that keeps a deadline: the executable, or none when there is none;
// the error is the text of a folder that did not answer in time while nothing was found.
using CliSearch = std::expected<std::optional<std::filesystem::path>, std::string>;

// The native Claude Code CLI ("claude").
std::optional<std::filesystem::path> find_claude_cli(const CliSearchContext& context);

// A native Codex CLI executable: a "codex" in a bin folder, or the platform build inside a
// Codex npm package (reached through an npm launcher link or a version manager's folders).
std::optional<std::filesystem::path> find_codex_cli(const CliSearchContext& context);

// The same searches for a read that keeps `deadline`: each folder is looked at through `places`
// (support/held_place.h), so a folder on a drive that stopped answering holds the search only
// until the deadline, and later searches pass it over at once while its worker is held. The
// search goes on past such a folder, ends at the deadline, and answers the first such folder's
// text when it found nothing.
CliSearch find_claude_cli(const CliSearchContext& context, SteadyInstant deadline,
                          HeldPlaces& places = held_places());
CliSearch find_codex_cli(const CliSearchContext& context, SteadyInstant deadline,
                         HeldPlaces& places = held_places());

// The first of `names` that `counts` takes, folder by folder (every name in a folder before the
// next folder), each folder looked at through `places` within `deadline` as in the searches
// above: a folder that does not answer is passed over, and its text is the answer when nothing
// was found.
CliSearch find_in_folders(const std::vector<std::filesystem::path>& folders,
                          std::vector<std::string> names,
                          bool (*counts)(const std::filesystem::path&), SteadyInstant deadline,
                          HeldPlaces& places = held_places());

// A regular file (links followed) that is no version-manager shim and begins with the ELF magic.
// The execute permission is not examined.
bool is_native_executable(const std::filesystem::path& path);

// The platform executable inside the Codex package folder `package`.
std::optional<std::filesystem::path> find_codex_in_package(const std::filesystem::path& package);

// The entries of `folder` (version folders of a version manager), highest version first, at
// most 32 of them, each joined with `suffix`. A name reads as a version with its leading "v"s
// removed: "v20.11.0" is 20.11.0; a piece that is not a plain number counts as 0, so "lts" is
// lowest; equal versions keep the listing's order. A folder that cannot be listed gives none.
std::vector<std::filesystem::path> list_version_dirs(const std::filesystem::path& folder,
                                                     const std::filesystem::path& suffix);

// A tool that answers our requests in a stream of messages may write notices and messages for
// others before the answer. This many of them while one answer is awaited end the read: a tool
// that floods its output is not followed message by message until the output budget runs out.
inline constexpr std::size_t kMaxUnrelatedMessages = 256;

} // namespace tessaline
