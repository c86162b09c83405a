#pragma once

// Our self-updater: a signed manifest fetched over HTTPS names the new executable, its size and
// its SHA-256; the executable is downloaded, checked against the manifest and put in place of
// the running one in one step, and the process starts it again in place.
//
// Manifest (at the configured address; its minisign signature at the same address + ".minisig"):
//   {"version": "0.1.6", "url": "https://host/path", "size": N, "sha256": "64 hex digits"}
// Nothing of the manifest is read before its signature holds, and nothing downloaded runs
// before its size and digest match the signed manifest.

#include "shell/updates.h"
#include "support/http_client.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline::shell {

inline constexpr std::size_t kManifestMaxBytes = 65'536;
inline constexpr std::size_t kManifestSignatureMaxBytes = 4'096;
inline constexpr std::uint64_t kUpdateMaxBytes = 268'435'456; // 256 MiB
// The whole download, from connecting to the last byte.
inline constexpr std::chrono::milliseconds kUpdateDownloadTimeLimit{600'000};

// The updater's settings from the build: the manifest address and the base64 text of the
// minisign public-key file.
struct UpdaterSettings {
    std::string manifest_url;
    std::string public_key_file_base64;
};

// The "updater" section of the application context for these settings, or none when the build
// has no manifest address. A test build reads TESSALINE_UPDATE_MANIFEST_URL and
// TESSALINE_UPDATE_PUBLIC_KEY over the build settings.
std::optional<UpdaterSettings> build_updater_settings();
nlohmann::json updater_section(const UpdaterSettings& settings);

// The self-updater's own reading of an "updater" section: one https endpoint and a public key
// that decodes to a minisign public-key file with a usable key.
bool self_updater_accepts(const nlohmann::json& section);

// Whether `candidate` is a newer version than `current`: dotted decimal numbers compared part by
// part ("0.1.10" is newer than "0.1.9"). A text that is not such a version is never newer.
bool is_newer_version(std::string_view candidate, std::string_view current);

struct ManifestUpdaterOptions {
    // From an accepted "updater" section.
    nlohmann::json section;
    std::string current_version;
    // The running executable, which the update replaces, and the arguments it restarts with.
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    // The provider client's TLS settings; the download gets its own time limit.
    HttpClientBuilder http = provider_http_client_builder();
    // Run just before the new executable starts in place of this process.
    std::function<void()> exit_cleanup;
};

class ManifestUpdater final : public SelfUpdater {
public:
    explicit ManifestUpdater(ManifestUpdaterOptions options);

    std::expected<std::optional<AvailableUpdate>, std::string> check() override;
    std::expected<void, std::string> download_and_install(const AvailableUpdate& update) override;
    void restart() override;

private:
    ManifestUpdaterOptions options_;
    std::string manifest_url_;
    std::string public_key_;
};

// The running executable's path, or none when it cannot be known or its file was replaced or
// removed meanwhile.
std::optional<std::filesystem::path> running_executable();

} // namespace tessaline::shell
