/*
 * Finds and checks the folders that hold the local data of Claude, Codex and Cursor. A folder
 * named by the caller must pass check_profile_dir, which works on its canonical form, wants it
 * inside the home folder and looks for evidence of the provider; without a named folder the
 * default is built from the environment or the home folder and returned unchecked. Validation
 * additionally refuses the default folder itself, and discovery tests the default folders for
 * evidence side by side. Looks at the disk run through look_at_folder, whose own failure text is
 * handed on or, where the look is optional, skipped.
 */
#include "providers/profiles.h"
#include "providers/failure_text.h"
#include "support/page_text.h"

#include "providers/keys.h"
#include "support/held_place.h"
#include "support/paths.h"

#include <cstdlib>
#include <future>
#include <optional>
#include <system_error>
#include <vector>

namespace tessaline {

namespace {

namespace fs = std::filesystem;

const FailureText kHomeNotFound{page_text("Your home directory could not be found."),
                                FailureKind::Other};
const FailureText kHomeNotChecked{page_text("Your home directory could not be checked."),
                                  FailureKind::Other};
const FailureText kNotAbsolute{
    page_text("Choose an absolute local profile directory under your home folder."),
    FailureKind::Other};
const FailureText kNotOpened{page_text("The local profile directory could not be opened."),
                             FailureKind::Other};
const FailureText kNotInsideHome{
    page_text("Choose a local profile directory inside your own home folder."), FailureKind::Other};
const FailureText kNoEvidence{
    page_text("No supported provider profile was found in that directory."), FailureKind::Other};
const FailureText kIsDefaultProfile{page_text("This is the default provider profile. Use its "
                                              "connection above instead of adding it twice."),
                                    FailureKind::Other};
constexpr std::string_view kProviderIdExpected =
    R"(expected a provider id: "claude", "codex" or "cursor")";

// Only the first ids of a discovery request are looked at: there are three providers.
constexpr std::size_t kMaxDiscoveredIds = 3;

enum class EntryKind { Any, Directory, RegularFile };

// One sign of a provider's local data inside a profile folder. The check of a chosen folder takes
// a sign-in file of any kind; discovery wants a regular file.
struct Evidence {
    // Has to stay relative: joining an absolute path to the profile folder would discard the
    // folder.
    std::string_view relative_path;
    EntryKind kind_for_check;
    EntryKind kind_for_discovery;
};

constexpr Evidence kClaudeEvidence[] = {
    {"projects", EntryKind::Directory, EntryKind::Directory},
};
// One match is enough, so a Codex folder with `sessions` but no `auth.json` still counts.
constexpr Evidence kCodexEvidence[] = {
    {"auth.json", EntryKind::Any, EntryKind::RegularFile},
    {"sessions", EntryKind::Directory, EntryKind::Directory},
    {"archived_sessions", EntryKind::Directory, EntryKind::Directory},
};
constexpr Evidence kCursorEvidence[] = {
    {"User/globalStorage/state.vscdb", EntryKind::Any, EntryKind::RegularFile},
};

std::span<const Evidence> evidence_of(CoreProvider provider) {
    switch (provider) {
    case CoreProvider::Claude:
        return kClaudeEvidence;
    case CoreProvider::Codex:
        return kCodexEvidence;
    case CoreProvider::Cursor:
        return kCursorEvidence;
    }
    // Reached only by a value outside the enumerators; the empty span then makes both evidence
    // checks answer false.
    return {};
}

// Follows symbolic links; anything unreadable is of no kind.
bool has_kind(const fs::path& path, EntryKind kind) {
    std::error_code error;
    // The overload with an error code reports a failed look through `error` instead of throwing,
    // so a missing or unreadable path simply ends as false.
    const auto status = fs::status(path, error);
    if (error) {
        return false;
    }
    switch (kind) {
    case EntryKind::Any:
        return fs::exists(status);
    case EntryKind::Directory:
        return fs::is_directory(status);
    case EntryKind::RegularFile:
        return fs::is_regular_file(status);
    }
    return false;
}

// An environment variable that names a folder; an empty value names none (a bare
// `export CLAUDE_CONFIG_DIR=` would otherwise point every read at our working directory).
std::optional<fs::path> folder_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return fs::path(value);
}

bool chosen_folder_has_evidence(CoreProvider provider, const fs::path& folder) {
    for (const auto& evidence : evidence_of(provider)) {
        // The candidate is made canonical before the containment test, so a `projects` that is a
        // link to somewhere outside the profile folder is no evidence. `folder` must already be
        // canonical for the two to compare.
        const auto candidate = canonical_path(folder / evidence.relative_path);
        if (!candidate || !path_is_within(*candidate, folder, true)) {
            continue;
        }
        // For Any, having resolved inside the folder is enough and no further look is made.
        if (evidence.kind_for_check == EntryKind::Any ||
            has_kind(*candidate, evidence.kind_for_check)) {
            return true;
        }
    }
    return false;
}

// Unlike the check of a chosen folder, this has no containment test: has_kind follows links, so a
// default folder whose `sessions` links to another drive counts.
bool default_folder_has_evidence(CoreProvider provider, const fs::path& folder) {
    for (const auto& evidence : evidence_of(provider)) {
        if (has_kind(folder / evidence.relative_path, evidence.kind_for_discovery)) {
            return true;
        }
    }
    return false;
}

std::unexpected<std::string> fail(std::string_view message) {
    return std::unexpected(std::string(message));
}

} // namespace

// Accepts a plain string such as "codex", or an object with that id as its single key and null as
// its value, {"codex": null}. Anything else, an unknown id included, gets the same failure text.
std::expected<CoreProvider, std::string> read_provider_id_arg(const nlohmann::json& value) {
    std::optional<CoreProvider> provider;
    if (value.is_string()) {
        provider = parse_core_provider(value.get_ref<const std::string&>());
    } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
        provider = parse_core_provider(value.begin().key());
    }
    if (!provider) {
        return fail(kProviderIdExpected);
    }
    return *provider;
}

// Only builds the path; whether the folder exists is not looked at. The home folder is required
// first, so even with CODEX_HOME set a missing home is a failure.
std::expected<fs::path, std::string> default_profile_dir(CoreProvider provider) {
    const auto home = home_dir();
    if (!home) {
        return fail(kHomeNotFound);
    }
    switch (provider) {
    case CoreProvider::Claude:
        return folder_variable("CLAUDE_CONFIG_DIR").value_or(*home / ".claude");
    case CoreProvider::Codex:
        return folder_variable("CODEX_HOME").value_or(*home / ".codex");
    case CoreProvider::Cursor:
        if (const auto config = xdg_config_home()) {
            return *config / "Cursor";
        }
        return *home / ".config" / "Cursor";
    }
    return fail(kHomeNotFound);
}

std::expected<fs::path, std::string> check_profile_dir(CoreProvider provider,
                                                       std::string_view folder) {
    const auto home = home_dir();
    if (!home) {
        return fail(kHomeNotChecked);
    }
    // Every look at a folder goes through the held places: a home or a chosen folder on a drive
    // that stopped answering is answered with its text within the look's limit.
    const auto canonical_home =
        look_at_folder(*home, [home = *home] { return canonical_path(home); });
    if (!canonical_home) {
        return fail(canonical_home.error());
    }
    // Two layers of failure: above, the look itself gave no result and brings its own text; here
    // it finished, but the home folder has no canonical form.
    if (!*canonical_home) {
        return fail(kHomeNotChecked);
    }
    // A zero byte would cut the path short at the system call, so the folder checked would not
    // be the folder named.
    if (folder.empty() || folder.size() > kMaxProfilePathBytes || folder.front() != '/' ||
        folder.find('\0') != std::string_view::npos) {
        return fail(kNotAbsolute);
    }
    const fs::path chosen(folder);
    // The path, the home folder and the provider are captured by value, so the look does not
    // depend on the locals of this call or on the caller's `folder` text.
    auto checked = look_at_folder(
        chosen,
        [provider, chosen, home = **canonical_home]() -> std::expected<fs::path, std::string> {
            const auto canonical = canonical_path(chosen);
            if (!canonical) {
                return fail(kNotOpened);
            }
            // Tested on the canonical path: with the home folder /home/u, a link /home/u/work that
            // leads to /mnt/work is refused, while one that leads to /home/u/data passes. A path
            // that is not a directory gets the same text.
            if (!has_kind(*canonical, EntryKind::Directory) ||
                !path_is_within(*canonical, home, false)) {
                return fail(kNotInsideHome);
            }
            if (!chosen_folder_has_evidence(provider, *canonical)) {
                return fail(kNoEvidence);
            }
            // The canonical path is returned, so callers go on with the folder that was checked
            // and not with the spelling that was typed.
            return *canonical;
        });
    if (!checked) {
        return fail(checked.error());
    }
    return std::move(*checked);
}

std::expected<fs::path, std::string> resolve_profile_dir(CoreProvider provider,
                                                         std::optional<std::string_view> folder) {
    // Only a named folder is checked; the default may not exist or may hold no provider data.
    if (folder) {
        return check_profile_dir(provider, *folder);
    }
    return default_profile_dir(provider);
}

std::expected<std::string, std::string> validate_profile(CoreProvider provider,
                                                         std::string_view directory) {
    const auto accepted = check_profile_dir(provider, directory);
    if (!accepted) {
        return std::unexpected(accepted.error());
    }
    // Comparing with the default is an extra step: when the default cannot be worked out, looked
    // at or made canonical, the accepted folder stands.
    if (const auto default_dir = default_profile_dir(provider)) {
        const auto canonical_default = look_at_folder(
            *default_dir, [folder = *default_dir] { return canonical_path(folder); });
        // Both sides are canonical, so another spelling of the default folder, or a link to it, is
        // still recognised.
        if (canonical_default && *canonical_default &&
            same_path_components(**canonical_default, *accepted)) {
            return fail(kIsDefaultProfile);
        }
    }
    return path_text_lossy(*accepted);
}

std::expected<nlohmann::json, std::string>
discover_local_providers(std::span<const CoreProvider> provider_ids) {
    using Look = std::expected<bool, std::string>;
    const auto look = [](CoreProvider provider) -> Look {
        const auto folder = default_profile_dir(provider);
        if (!folder) {
            // No default folder counts as "nothing found" and not as an unanswered look, so it
            // cannot make the discovery fail.
            return false;
        }
        return look_at_folder(*folder, [provider, folder = *folder] {
            return default_folder_has_evidence(provider, folder);
        });
    };
    // The folders are looked at side by side: they are as a rule on one drive, and when that
    // stopped answering the discovery takes one look's limit, not one per folder.
    std::vector<std::future<Look>> looks;
    for (const auto provider :
         provider_ids.first(std::min(provider_ids.size(), kMaxDiscoveredIds))) {
        try {
            looks.push_back(std::async(std::launch::async, look, provider));
        } catch (const std::system_error&) {
            // A deferred look runs inside get() below, on the calling thread; the results are the
            // same, only gathered one after another.
            looks.push_back(std::async(std::launch::deferred, look, provider)); // no thread
        }
    }
    auto reported = nlohmann::json::array();
    std::optional<std::string> unanswered;
    // One future was pushed per id from the front, so looks[at] belongs to provider_ids[at]. The
    // report therefore keeps the order of the request, whichever look ends first.
    for (std::size_t at = 0; at < looks.size(); ++at) {
        const Look found = looks[at].get();
        if (found && *found) {
            reported.push_back(std::string(core_provider_id(provider_ids[at])));
        } else if (!found && !unanswered) {
            unanswered = found.error();
        }
    }
    // An unanswered look matters only when nothing was found. Codex found and Cursor unanswered
    // gives ["codex"]; nothing found and Cursor unanswered gives the first failure text; all
    // answered with nothing found gives an empty array.
    if (reported.empty() && unanswered) {
        return std::unexpected(std::move(*unanswered));
    }
    return reported;
}

} // namespace tessaline
