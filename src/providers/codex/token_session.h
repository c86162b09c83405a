#pragma once

#include "providers/failure_text.h"
#include "support/page_text.h"
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessaline {

// A Codex session with a supplied account token runs the CLI in a private Codex home of its
// own, where the CLI keeps the token in its sign-in file for the length of the session. The
// folder lives in the private temporary folder (memory-backed and per-user where the desktop
// provides one) and is removed when the session ends.

inline constexpr std::string_view kTokenSessionPrefix = "tessaline-token-";
inline const FailureText kTokenSessionCreateFailedMessage{
    page_text("A private Codex token session could not be created."), FailureKind::Other};

struct TokenSessionFolder {
    std::filesystem::path path;      // the session's folder
    std::filesystem::path temp_root; // canonical path of the folder it was created in
};

// Creates "tessaline-token-<pid>-<ns>-<n>" with mode 0700 directly inside `temp_folder` (which
// must exist; it is resolved to its canonical path first). An existing folder of that name is
// a failure, never reused. The error is the user's text.
std::expected<TokenSessionFolder, std::string>
create_token_session_folder(const std::filesystem::path& temp_folder);

// Removes the session folder and everything in it, without following links inside it, but
// only when it still resolves to a folder named with our prefix directly inside the folder it
// was created in. Never fails, and waits at most kFolderLookLimit (support/held_place.h) for a
// temporary folder that stopped answering.
void remove_token_session_folder(const TokenSessionFolder& folder);

// Removes the session folders left in `temp_folder` by a run that ended during a session (a
// crash, a kill), since they may still hold a token: those remove_abandoned_temporaries finds
// abandoned, so that a running instance keeps its own. The desktop shell calls it once at start.
void sweep_stale_token_session_folders(const std::filesystem::path& temp_folder);

} // namespace tessaline
