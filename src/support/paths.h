#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace tessaline {

// The application's identity on the desktop: the name of its cache and data folders, its
// single-instance application id and its secret-store service prefix.
inline constexpr std::string_view kBundleIdentifier = "app.tessaline.desktop";

// $HOME when it is an absolute path, else the home folder of the password database; none when
// neither gives an absolute path.
std::optional<std::filesystem::path> home_dir();

// The XDG base folders: the variable when it holds an absolute path (the XDG rules say relative
// values are to be ignored), else the default under the home folder; none without a home folder.
std::optional<std::filesystem::path> xdg_cache_home();  // ~/.cache
std::optional<std::filesystem::path> xdg_data_home();   // ~/.local/share
std::optional<std::filesystem::path> xdg_config_home(); // ~/.config

// Our own folders under the XDG cache and data folders.
std::optional<std::filesystem::path> app_cache_dir();
std::optional<std::filesystem::path> app_data_dir();

// Creates `folder` and every missing parent with mode 0700 (owner only), as the XDG base-directory
// rules ask of folders a program creates; folders that already exist keep their mode. A link to a
// folder counts as a folder. Fails when something other than a folder is in the way.
std::expected<void, std::error_code> create_private_folders(const std::filesystem::path& folder);

// $XDG_RUNTIME_DIR when it is an absolute path to an existing folder.
std::optional<std::filesystem::path> runtime_dir();

// $TMPDIR when it is an absolute path, else "/tmp".
std::filesystem::path temp_dir();

// Where folders that hold a secret for a moment go: $TMPDIR when it is an absolute path (the
// user chose it), else the runtime folder (per-user, owner-only, memory-backed, emptied at
// logout), else "/tmp".
std::filesystem::path private_temp_dir();

// A folder of ours, removed with everything in it when this is dropped (or replaced). Empty: none.
class OwnedFolder {
public:
    OwnedFolder() = default;
    explicit OwnedFolder(std::filesystem::path path) : path_(std::move(path)) {}
    OwnedFolder(OwnedFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    OwnedFolder& operator=(OwnedFolder&& other) noexcept;
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;
    ~OwnedFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Compare paths component by component, as written. Empty and "." components are ignored, so
// "/a/b/" and "/a/./b" both equal "/a/b", while a leading root still tells an absolute path from
// a relative one. ".." and links are not resolved: compare canonical paths when they matter.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `inner` lies inside `outer` by the same comparison: `outer`'s components are a prefix
// of `inner`'s. Equal paths count only when `allow_equal` is set.
bool path_is_within(const std::filesystem::path& inner, const std::filesystem::path& outer,
                    bool allow_equal);

// The absolute path with every link, "." and ".." resolved (realpath); the path must exist.
std::expected<std::filesystem::path, std::error_code>
canonical_path(const std::filesystem::path& path);

} // namespace tessaline
