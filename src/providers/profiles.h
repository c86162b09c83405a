#pragma once

#include "providers/snapshot.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessaline {

// A profile folder the user chooses is a path of at most this many bytes.
inline constexpr std::size_t kMaxProfilePathBytes = 1'024;

// A provider id argument: the text "claude", "codex" or "cursor", or an object whose only member
// is one of those names holding null. The error describes the mismatch; the command boundary
// wraps it into its argument error naming the argument.
std::expected<CoreProvider, std::string> read_provider_id_arg(const nlohmann::json& value);

// The provider's own default profile folder, used as it stands (no canonicalisation, no checks):
// CLAUDE_CONFIG_DIR or ~/.claude, CODEX_HOME or ~/.codex, ${XDG_CONFIG_HOME:-~/.config}/Cursor.
std::expected<std::filesystem::path, std::string> default_profile_dir(CoreProvider provider);

// A folder the user chose, checked before any read: absolute, an existing directory strictly
// inside the home folder, holding the provider's local data. Answers its canonical form.
std::expected<std::filesystem::path, std::string> check_profile_dir(CoreProvider provider,
                                                                    std::string_view folder);

// With a folder: check_profile_dir. Without: the default folder.
std::expected<std::filesystem::path, std::string>
resolve_profile_dir(CoreProvider provider, std::optional<std::string_view> folder);

// Body of the command `validate_profile`: the accepted canonical folder as text, or the refusal.
std::expected<std::string, std::string> validate_profile(CoreProvider provider,
                                                         std::string_view directory);

// Body of the command `discover_local_providers`: of the first three ids, those whose default
// folder holds local data, as a JSON array of id texts in the order given. The folders are looked
// at together, each within its look's limit (support/held_place.h); when none holds local data
// and one did not answer, the error is the text naming the first such folder.
std::expected<nlohmann::json, std::string>
discover_local_providers(std::span<const CoreProvider> provider_ids);

} // namespace tessaline
