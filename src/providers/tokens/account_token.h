#pragma once

#include <optional>
#include <string>

namespace tessaline {

// An account token the user supplied for a provider: the access token and, for Codex, the
// ChatGPT account id it belongs to. A secret: never logged, put into an error text, a file of
// ours or a child's arguments or environment.
struct AccountToken {
    std::string access_token;
    std::optional<std::string> account_id;

    bool operator==(const AccountToken&) const = default;
};

} // namespace tessaline
