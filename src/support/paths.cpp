/*
 * Works out the user's base folders, builds the program's own folders on them, and offers helpers
 * to create, compare, resolve and remove folders. Lookups go from an environment variable to a
 * fallback, and a missing home travels up as an empty optional. The lookups only compute paths;
 * create_private_folders is what makes folders on disk. Comparisons work on the path text alone,
 * so links and ".." count only after canonical_path has resolved them.
 */
#include "support/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessaline {

namespace {

// A relative or empty value counts as unset, so a result never depends on the working folder.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> password_database_home() {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the entry did not fit, so the buffer doubles and the call is repeated; once it
    // has reached 1 MiB the error stands and no home is returned. A user without an entry gives
    // error 0 with a null `found`.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (1U << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    // pw_dir points into `buffer`, so the path has to copy it before returning.
    std::filesystem::path path(found->pw_dir);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> xdg_home(const char* variable, const char* fallback) {
    if (auto path = absolute_env(variable)) {
        return path;
    }
    auto home = home_dir();
    if (!home) {
        return std::nullopt;
    }
    return *home / fallback;
}

// The components that matter for comparison: the root and every name, without the empty element
// a trailing separator produces and without ".".
std::vector<std::string> significant_components(const std::filesystem::path& path) {
    // "/a//b/./c/" becomes "/", "a", "b", "c". A ".." is kept as a name, so "/a/../b" and "/b"
    // differ.
    std::vector<std::string> components;
    for (const auto& component : path) {
        if (component.empty() || component == ".") {
            continue;
        }
        components.push_back(component.native());
    }
    return components;
}

} // namespace

std::optional<std::filesystem::path> home_dir() {
    if (auto home = absolute_env("HOME")) {
        return home;
    }
    return password_database_home();
}

std::optional<std::filesystem::path> xdg_cache_home() {
    return xdg_home("XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> xdg_data_home() {
    return xdg_home("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> xdg_config_home() {
    return xdg_home("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> app_cache_dir() {
    auto cache = xdg_cache_home();
    if (!cache) {
        return std::nullopt;
    }
    return *cache / kBundleIdentifier;
}

std::optional<std::filesystem::path> app_data_dir() {
    auto data = xdg_data_home();
    if (!data) {
        return std::nullopt;
    }
    return *data / kBundleIdentifier;
}

// For /a/b/c where only /a exists, `missing` collects /a/b/c and then /a/b, and the reverse walk
// creates /a/b before /a/b/c. Folders that already exist keep their mode; new ones get at most
// 0700.
std::expected<void, std::error_code> create_private_folders(const std::filesystem::path& folder) {
    // From the folder up to the first one that exists; then create those below it, outermost
    // first.
    std::vector<std::filesystem::path> missing;
    for (auto current = folder; !current.empty();) {
        struct stat info {};
        if (::stat(current.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return std::unexpected(std::error_code(ENOTDIR, std::system_category()));
            }
            break;
        }
        if (errno != ENOENT) {
            return std::unexpected(std::error_code(errno, std::system_category()));
        }
        missing.push_back(current);
        auto parent = current.parent_path();
        // The root is its own parent, so without this check the walk could not end there. A
        // relative path ends with an empty parent instead.
        if (parent == current) {
            break;
        }
        current = std::move(parent);
    }
    for (auto next = missing.rbegin(); next != missing.rend(); ++next) {
        if (::mkdir(next->c_str(), 0700) == 0) {
            continue;
        }
        // Made meanwhile by someone else: fine when it is a folder.
        const int error = errno;
        // The errno of mkdir is saved above because this stat may overwrite it. A trailing
        // separator also leads here: "/a/b/" is listed after "/a/b" has been created, and its
        // EEXIST is accepted.
        struct stat info {};
        if (error != EEXIST || ::stat(next->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return std::unexpected(
                std::error_code(error == EEXIST ? ENOTDIR : error, std::system_category()));
        }
    }
    return {};
}

std::optional<std::filesystem::path> runtime_dir() {
    auto path = absolute_env("XDG_RUNTIME_DIR");
    std::error_code error;
    if (!path || !std::filesystem::is_directory(*path, error)) {
        return std::nullopt;
    }
    return path;
}

std::filesystem::path temp_dir() {
    return absolute_env("TMPDIR").value_or("/tmp");
}

// Differs from temp_dir in trying the runtime folder before /tmp. TMPDIR is taken without checking
// that it exists.
std::filesystem::path private_temp_dir() {
    if (auto path = absolute_env("TMPDIR")) {
        return *path;
    }
    return runtime_dir().value_or("/tmp");
}

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b) {
    return significant_components(a) == significant_components(b);
}

bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer,
                    bool allow_equal) {
    const auto inner_parts = significant_components(inner);
    const auto outer_parts = significant_components(outer);
    // Comparing whole names keeps "/a/bc" out of "/a/b", which a text prefix test would let in.
    // The size check also keeps std::equal from reading past the end of inner_parts.
    if (inner_parts.size() < outer_parts.size() ||
        (inner_parts.size() == outer_parts.size() && !allow_equal)) {
        return false;
    }
    return std::equal(outer_parts.begin(), outer_parts.end(), inner_parts.begin());
}

std::expected<std::filesystem::path, std::error_code>
canonical_path(const std::filesystem::path& path) {
    // With a null second argument realpath allocates the result, which must go back to free. Every
    // component has to exist, otherwise its errno is returned.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        return std::unexpected(std::error_code(errno, std::system_category()));
    }
    return std::filesystem::path(resolved.get());
}

OwnedFolder& OwnedFolder::operator=(OwnedFolder&& other) noexcept {
    if (this != &other) {
        // The inner exchange empties `other`, so its destructor removes nothing. The folder held
        // until now moves into `dropped` and is deleted at the end of this block.
        OwnedFolder dropped(std::exchange(path_, std::exchange(other.path_, {})));
    }
    return *this;
}

OwnedFolder::~OwnedFolder() {
    if (!path_.empty()) {
        // The error_code overload keeps a file system error from throwing out of the destructor;
        // whatever could not be removed stays behind silently.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace tessaline
