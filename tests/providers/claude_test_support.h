#pragma once

// Helpers shared by the Claude Code sign-in tests: credential documents, files with a given
// mode, and environment variables set for one test.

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

// Sets (or, with none, removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> old_;
};

} // namespace tessaline::testing
