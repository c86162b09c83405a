#pragma once

// Helpers shared by the Claude Code sign-in tests: credential documents, files with a given
// mode, and environment variables set for one test.

#include "fixtures/scoped_env.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace tessaline::testing {

inline constexpr std::int64_t kNowMs = 1'750'000'000'000;
inline constexpr std::string_view kToken = "sk-ant-oat01-test-token-0123456789";

// A credentials document as Claude Code writes it.
inline std::string credential_document(std::int64_t expires_at, std::string_view token = kToken) {
    nlohmann::json document{{"claudeAiOauth",
                             {{"accessToken", token},
                              {"refreshToken", "sk-ant-ort01-refresh"},
                              {"expiresAt", expires_at},
                              {"scopes", {"user:inference", "user:profile"}},
                              {"subscriptionType", "pro"}}}};
    return document.dump();
}

inline std::filesystem::path write_file_with_mode(const std::filesystem::path& path,
                                                  const std::string& content, mode_t mode) {
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    ::chmod(path.c_str(), mode);
    return path;
}

} // namespace tessaline::testing
