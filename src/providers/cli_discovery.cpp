#include "providers/cli_discovery.h"

#include "support/bounded_read.h"
#include "support/foreign_files.h"
#include "support/paths.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tessaline {

namespace fs = std::filesystem;

namespace {

// Version managers keep every Node.js release ever installed; the newest few are where a
// current CLI lives, and the bound keeps a search cheap on a machine with a long history.
constexpr std::size_t kVersionDirLimit = 32;

// A version manager's launcher script: it picks a Node.js release and execs the real tool, which
// only works with the manager's own environment around it.
constexpr std::string_view kVoltaShimPrefix = "volta-shim";

// System-wide bin folders, below CliSearchContext::system_root. Homebrew on Linux installs to
// "/home/linuxbrew/.linuxbrew" by default (its "/opt/homebrew" on macOS); "/opt/local" is
// MacPorts' prefix, kept for the odd port of it.
constexpr std::string_view kLinuxbrewBin = "home/linuxbrew/.linuxbrew/bin";
constexpr std::string_view kUsrLocalBin = "usr/local/bin";
constexpr std::string_view kOptLocalBin = "opt/local/bin";

constexpr std::string_view kCodexPackage = "@openai/codex";

// A folder variable counts only when it names an absolute path; a relative one would depend on
// the working folder of whoever started us.
std::optional<fs::path> absolute_variable(const CliSearchContext& context, std::string_view key) {
    auto value = env_get(context.env, key);
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return fs::path(*value);
}

// The variable's folder, else `fallback` inside the home folder.
fs::path root_or_home(const CliSearchContext& context, std::string_view key,
                      const fs::path& fallback) {
    return absolute_variable(context, key).value_or(*context.home / fallback);
}

fs::path xdg_data_folder(const CliSearchContext& context) {
    return root_or_home(context, "XDG_DATA_HOME", ".local/share");
}

bool is_directory_followed(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether the path leads to a regular file (links followed) that begins with the ELF magic, the
// mark of a program the kernel runs itself. Anything else needs an interpreter or is no program
// at all: a "#!" launcher, or the text placeholder npm leaves in place of a native build when
// install scripts are skipped. A FIFO or device at the path is refused without waiting on it.
bool begins_with_elf_magic(const fs::path& path) {
    const auto file = open_regular_file_nonblocking(path);
    if (!file) {
        return false;
    }
    constexpr std::string_view kElfMagic = "\x7f"
                                           "ELF";
    const auto head = read_to_end_limited(file->get(), kElfMagic.size());
    return head && *head == kElfMagic;
}

// The folder that holds `path`, read the way a person would: "/a/b/" is inside "/a". The root
// has no parent.
std::optional<fs::path> parent_folder(const fs::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    fs::path trimmed(text);
    if (!trimmed.has_relative_path()) {
        return std::nullopt;
    }
    return trimmed.parent_path();
}

// How a search looks into its folders: on the caller's thread (no deadline), or each folder
// through the held places within the read's deadline. A folder that does not answer is passed
// over, the first one's text kept for the answer.
class FolderLooks {
public:
    FolderLooks() = default;
    FolderLooks(HeldPlaces& places, SteadyInstant deadline)
        : places_(&places), deadline_(deadline) {}

    // What `look` (which owns copies of its inputs) finds in `folder`; none when the folder did
    // not answer or the search is out of time.
    template <typename Look>
    std::optional<std::invoke_result_t<Look&>> in(const fs::path& folder, Look look) {
        if (places_ == nullptr) {
            return look();
        }
        // Out of time, a folder not looked at yet counts as one that did not answer in time.
        auto found = places_->run(folder, deadline_, std::move(look));
        if (!found) {
            if (!unanswered_) {
                unanswered_ = std::move(found.error());
            }
            return std::nullopt;
        }
        return std::move(*found);
    }

    // The answer of a search that ended with `found`.
    CliSearch answer(std::optional<fs::path> found) const {
        if (!found && unanswered_) {
            return std::unexpected(*unanswered_);
        }
        return found;
    }

private:
    HeldPlaces* places_ = nullptr;
    SteadyInstant deadline_{};
    std::optional<std::string> unanswered_;
};

std::vector<std::uint64_t> version_key(std::string_view name) {
    while (name.starts_with('v')) {
        name.remove_prefix(1);
    }
    std::vector<std::uint64_t> key;
    for (;;) {
        auto dot = name.find('.');
        auto piece = name.substr(0, dot);
        if (piece.starts_with('+')) {
            piece.remove_prefix(1);
        }
        std::uint64_t number = 0;
        const char* end = piece.data() + piece.size();
        auto [stop, error] = std::from_chars(piece.data(), end, number);
        key.push_back(!piece.empty() && error == std::errc() && stop == end ? number : 0);
        if (dot == std::string_view::npos) {
            return key;
        }
        name.remove_prefix(dot + 1);
    }
}

void append_version_dirs(FolderLooks& looks, std::vector<fs::path>& out, const fs::path& folder,
                         const fs::path& suffix) {
    auto found = looks.in(folder, [folder, suffix] { return list_version_dirs(folder, suffix); });
    if (found) {
        out.insert(out.end(), found->begin(), found->end());
    }
}

std::optional<fs::path> first_claude_in(FolderLooks& looks, const std::vector<fs::path>& folders) {
    for (const auto& folder : folders) {
        auto candidate = folder / "claude";
        if (looks.in(folder, [candidate] { return begins_with_elf_magic(candidate); })
                .value_or(false)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> codex_bin_folders(FolderLooks& looks, const CliSearchContext& context) {
    std::vector<fs::path> folders = cli_path_folders(context);
    if (context.home) {
        const fs::path& home = *context.home;
        for (const char* folder :
             {".local/bin", ".cargo/bin", ".npm-global/bin", ".bun/bin", "bin"}) {
            folders.push_back(home / folder);
        }
        // A root named by the variable and the default one are both searched, even when they
        // are the same folder: a duplicate only costs a second look.
        std::vector<fs::path> nvm_roots;
        if (auto root = absolute_variable(context, "NVM_DIR")) {
            nvm_roots.push_back(*root);
        }
        nvm_roots.push_back(home / ".nvm");
        for (const auto& root : nvm_roots) {
            append_version_dirs(looks, folders, root / "versions/node", "bin");
        }
        std::vector<fs::path> fnm_roots;
        if (auto root = absolute_variable(context, "FNM_DIR")) {
            fnm_roots.push_back(*root);
        }
        fnm_roots.push_back(xdg_data_folder(context) / "fnm");
        fnm_roots.push_back(home / ".fnm");
        for (const auto& root : fnm_roots) {
            append_version_dirs(looks, folders, root / "node-versions", "installation/bin");
        }
    }
    for (std::string_view folder : {kLinuxbrewBin, kUsrLocalBin, kOptLocalBin}) {
        folders.push_back(context.system_root / folder);
    }
    return folders;
}

// Folders that hold globally installed npm packages (each may contain "@openai/codex").
std::vector<fs::path> global_package_folders(FolderLooks& looks, const CliSearchContext& context) {
    std::vector<fs::path> folders;
    if (!context.home) {
        return folders;
    }
    const fs::path volta_package =
        root_or_home(context, "VOLTA_HOME", ".volta") / "tools/image/packages" / kCodexPackage;
    folders.push_back(volta_package / "lib/node_modules");
    folders.push_back(volta_package / "node_modules");
    folders.push_back(root_or_home(context, "BUN_INSTALL", ".bun") / "install/global/node_modules");
    const fs::path pnpm_root =
        absolute_variable(context, "PNPM_HOME").value_or(xdg_data_folder(context) / "pnpm");
    append_version_dirs(looks, folders, pnpm_root / "global", "node_modules");
    return folders;
}

// The package folders a bin folder may lead to: the package of an npm launcher link
// (".../@openai/codex/bin/codex.js"), a local node_modules, and the prefix's lib/node_modules.
std::vector<fs::path> package_folders_near(const fs::path& bin_folder) {
    std::vector<fs::path> packages;
    if (auto launcher = canonical_path(bin_folder / "codex");
        launcher && launcher->filename() == "codex.js") {
        if (auto bin = parent_folder(*launcher)) {
            if (auto package = parent_folder(*bin)) {
                packages.push_back(*package);
            }
        }
    }
    packages.push_back(bin_folder / "node_modules" / kCodexPackage);
    if (auto prefix = parent_folder(bin_folder)) {
        packages.push_back(*prefix / "lib/node_modules" / kCodexPackage);
    }
    return packages;
}

// A Codex executable in one bin folder: its "codex", or the build of a package it leads to.
std::optional<fs::path> codex_in_bin_folder(const fs::path& folder) {
    auto direct = folder / "codex";
    if (is_native_executable(direct)) {
        return direct;
    }
    for (const auto& package : package_folders_near(folder)) {
        if (auto found = find_codex_in_package(package)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> search_claude_cli(const CliSearchContext& context, FolderLooks& looks) {
    std::vector<fs::path> folders = cli_path_folders(context);
    if (context.home) {
        for (const char* folder : {".local/bin", ".bun/bin", "bin"}) {
            folders.push_back(*context.home / folder);
        }
    }
    for (auto& folder : cli_system_bin_folders(context)) {
        folders.push_back(std::move(folder));
    }
    return first_claude_in(looks, folders);
}

std::optional<fs::path> search_codex_cli(const CliSearchContext& context, FolderLooks& looks) {
    for (const auto& folder : codex_bin_folders(looks, context)) {
        if (folder.empty() || !folder.is_absolute()) {
            continue;
        }
        if (auto found = looks.in(folder, [folder] { return codex_in_bin_folder(folder); });
            found && *found) {
            return *found;
        }
    }
    for (const auto& folder : global_package_folders(looks, context)) {
        const fs::path package = folder / kCodexPackage;
        if (auto found = looks.in(folder, [package] { return find_codex_in_package(package); });
            found && *found) {
            return *found;
        }
    }
    return std::nullopt;
}

// A search through the held places within `deadline`.
CliSearch search_within(std::optional<fs::path> (*search)(const CliSearchContext&, FolderLooks&),
                        const CliSearchContext& context, SteadyInstant deadline,
                        HeldPlaces& places) {
    FolderLooks looks(places, deadline);
    auto found = search(context, looks);
    return looks.answer(std::move(found));
}

} // namespace

std::vector<fs::path> cli_path_folders(const CliSearchContext& context) {
    std::vector<fs::path> entries;
    auto value = env_get(context.env, "PATH");
    if (!value) {
        return entries;
    }
    std::string_view rest = *value;
    for (;;) {
        auto colon = rest.find(':');
        auto piece = rest.substr(0, colon);
        if (!piece.empty() && piece.front() == '/') {
            entries.emplace_back(piece);
        }
        if (colon == std::string_view::npos) {
            return entries;
        }
        rest.remove_prefix(colon + 1);
    }
}

std::vector<fs::path> cli_system_bin_folders(const CliSearchContext& context) {
    return {context.system_root / kLinuxbrewBin, context.system_root / kUsrLocalBin};
}

CliSearchContext CliSearchContext::of_this_process() {
    CliSearchContext context;
    context.env = environment_snapshot();
    context.home = home_dir();
    return context;
}

std::vector<CodexPlatformPackage> codex_platform_packages() {
    constexpr CodexPlatformPackage x86_64{"x86_64-unknown-linux-musl", "codex-linux-x64"};
    constexpr CodexPlatformPackage arm64{"aarch64-unknown-linux-musl", "codex-linux-arm64"};
#if defined(__aarch64__)
    return {arm64, x86_64};
#else
    return {x86_64, arm64};
#endif
}

std::optional<fs::path> find_claude_cli(const CliSearchContext& context) {
    FolderLooks inline_looks;
    return search_claude_cli(context, inline_looks);
}

CliSearch find_claude_cli(const CliSearchContext& context, SteadyInstant deadline,
                          HeldPlaces& places) {
    return search_within(search_claude_cli, context, deadline, places);
}

std::optional<fs::path> find_codex_cli(const CliSearchContext& context) {
    FolderLooks inline_looks;
    return search_codex_cli(context, inline_looks);
}

CliSearch find_codex_cli(const CliSearchContext& context, SteadyInstant deadline,
                         HeldPlaces& places) {
    return search_within(search_codex_cli, context, deadline, places);
}

CliSearch find_in_folders(const std::vector<fs::path>& folders, std::vector<std::string> names,
                          bool (*counts)(const fs::path&), SteadyInstant deadline,
                          HeldPlaces& places) {
    FolderLooks looks(places, deadline);
    for (const fs::path& folder : folders) {
        auto found = looks.in(folder, [folder, names, counts]() -> std::optional<fs::path> {
            for (const std::string& name : names) {
                if (fs::path candidate = folder / name; counts(candidate)) {
                    return candidate;
                }
            }
            return std::nullopt;
        });
        if (found && *found) {
            return *found;
        }
    }
    return looks.answer(std::nullopt);
}

bool is_native_executable(const fs::path& path) {
    if (auto target = canonical_path(path);
        target && target->filename().string().starts_with(kVoltaShimPrefix)) {
        return false;
    }
    return begins_with_elf_magic(path);
}

std::optional<fs::path> find_codex_in_package(const fs::path& package) {
    auto parent = parent_folder(package);
    if (!parent || !is_directory_followed(*parent)) {
        return std::nullopt;
    }
    std::vector<fs::path> bases{package};
    if (auto canonical = canonical_path(package)) {
        bases.push_back(*canonical);
    }
    const auto platforms = codex_platform_packages();
    for (const auto& base : bases) {
        const auto base_parent = parent_folder(base);
        for (const auto& platform : platforms) {
            std::vector<fs::path> roots{base / "node_modules/@openai" / platform.package};
            if (base_parent) {
                roots.push_back(*base_parent / platform.package);
            }
            roots.push_back(base);
            for (const auto& root : roots) {
                const fs::path vendor = root / "vendor" / platform.target_triple;
                for (const auto& candidate : {vendor / "bin/codex", vendor / "codex/codex"}) {
                    if (is_native_executable(candidate)) {
                        return candidate;
                    }
                }
            }
        }
    }
    return std::nullopt;
}

std::vector<fs::path> list_version_dirs(const fs::path& folder, const fs::path& suffix) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return {};
    }
    std::vector<std::pair<std::vector<std::uint64_t>, fs::path>> keyed;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) {
            break;
        }
        auto name = entries->path().filename();
        keyed.emplace_back(version_key(name.string()), name);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> dirs;
    for (std::size_t i = 0; i < keyed.size() && i < kVersionDirLimit; ++i) {
        dirs.push_back(folder / keyed[i].second / suffix);
    }
    return dirs;
}

} // namespace tessaline
