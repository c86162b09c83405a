#include "providers/codex/token_session.h"

#include "support/abandoned_temporaries.h"
#include "support/held_place.h"
#include "support/paths.h"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tessaline {

namespace {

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
    std::filesystem::path path = *root / new_temporary_name(kTokenSessionPrefix);
    // mkdir refuses an existing name, so a folder planted in advance is never used.
    if (::mkdir(path.c_str(), 0700) != 0) {
        return creation_failed();
    }
    return TokenSessionFolder{std::move(path), std::move(*root)};
}

namespace {

void remove_now(const TokenSessionFolder& folder) {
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

} // namespace

void remove_token_session_folder(const TokenSessionFolder& folder) {
    // The temporary folder may have stopped answering since the session began. A removal held
    // there goes on on its worker and ends whenever the drive answers again; the next start's
    // sweep removes what it could not.
    (void)look_at_folder(folder.temp_root, [folder] {
        remove_now(folder);
        return true;
    });
}

void sweep_stale_token_session_folders(const std::filesystem::path& temp_folder) {
    if (auto root = canonical_path(temp_folder)) {
        remove_abandoned_temporaries(
            *root, {.prefix = kTokenSessionPrefix, .kind = TemporaryKind::folder});
    }
}

} // namespace tessaline
