#include "providers/codex/token_session.h"

#include "support/paths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/core.h>

namespace tessaline {

namespace {

// Two sessions started in the same nanosecond still get different names.
std::atomic<std::uint64_t> token_session_counter{0};

std::int64_t nanoseconds_since_epoch() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return ns < 0 ? 0 : ns;
}

std::unexpected<std::string> creation_failed() {
    return std::unexpected(std::string(kTokenSessionCreateFailedMessage));
}

} // namespace

std::expected<TokenSessionFolder, std::string>
create_token_session_folder(const std::filesystem::path& temp_folder) {
    auto root = canonical_path(temp_folder);
    if (!root) {
        return creation_failed();
    }
    const std::string name =
        fmt::format("{}{}-{}-{}", kTokenSessionPrefix, ::getpid(), nanoseconds_since_epoch(),
                    token_session_counter.fetch_add(1));
    std::filesystem::path path = *root / name;
    // mkdir refuses an existing name, so a folder planted in advance is never used.
    if (::mkdir(path.c_str(), 0700) != 0) {
        return creation_failed();
    }
    return TokenSessionFolder{std::move(path), std::move(*root)};
}

void remove_token_session_folder(const TokenSessionFolder& folder) {
    auto resolved = canonical_path(folder.path);
    if (!resolved || !same_path_components(resolved->parent_path(), folder.temp_root)) {
        return;
    }
    const std::string name = resolved->filename().string();
    if (!name.starts_with(kTokenSessionPrefix)) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(*resolved, ignored); // links inside are removed, not followed
}

void sweep_stale_token_session_folders(const std::filesystem::path& temp_folder) {
    auto root = canonical_path(temp_folder);
    if (!root) {
        return;
    }
    const uid_t me = ::geteuid();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(*root, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (!path.filename().string().starts_with(kTokenSessionPrefix)) {
            continue;
        }
        // Only real folders of ours: in a shared temporary folder others may use the prefix.
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != me) {
            continue;
        }
        remove_token_session_folder(TokenSessionFolder{path, *root});
    }
}

} // namespace tessaline
