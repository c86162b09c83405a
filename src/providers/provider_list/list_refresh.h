#pragma once

// Keeps the signed provider list current while the program runs. The list is checked for only
// when an HTTP provider is about to be read: at most once a day after a successful check, once an
// hour after a failed one, never at start or on a timer. A newer verified list becomes the active
// one and is kept in the cache file "provider-list-v1.json", from which the next start restores
// it. Every failure here is silent: the caller always gets a catalog entry with the list in force
// applied.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "providers/catalog/catalog.h"
#include "providers/provider_list/signed_list.h"
#include "support/clock.h"
#include "support/http_client.h"

namespace tessaline {

inline constexpr std::string_view provider_list_cache_file_name = "provider-list-v1.json";

// Paths on the download host.
inline constexpr std::string_view provider_list_download_path = "/providers/list.json";
inline constexpr std::string_view provider_list_signature_path = "/providers/list.json.sig";

// Byte limits. A list of 256 KiB is far beyond any real correction list; the cache file holds the
// list and its signature as JSON strings, whose escapes can double the list's size.
inline constexpr std::size_t provider_list_download_limit = 262'144;
inline constexpr std::size_t provider_list_signature_limit = 4'096;
inline constexpr std::size_t provider_list_cache_limit = 533'504;

inline constexpr std::chrono::seconds provider_list_check_interval{86'400};
inline constexpr std::chrono::seconds provider_list_retry_interval{3'600};

// The list in force when neither a download nor the cache file has given a verified one.
inline constexpr std::string_view default_provider_list_document = R"({"schema":1,"version":1})";

// The download host of this build ("https://host", possibly with a path prefix), or in a test
// build the environment variable TESSALINE_DOWNLOAD_BASE when set. None: never download.
std::optional<std::string> provider_list_download_base();

// The list state of one run, held by the additional providers' service.
class ProviderListState {
public:
    // The first active list of the run: the cache file's list when the file is at most
    // provider_list_cache_limit bytes, is a JSON object with the string members "list" and
    // "signature", verifies with `signing_key` and has a version not lower than the default
    // list's; otherwise the default list. Every failure is silent. No cache path: nothing is read
    // or written. No download base: the list is never downloaded. `clock` must outlive the state;
    // only its monotonic reading is used, which does not advance while the machine sleeps.
    ProviderListState(std::optional<std::filesystem::path> cache_path,
                      std::optional<std::string> download_base, std::string signing_key,
                      const Clock& clock = system_clock());

    ProviderListState(const ProviderListState&) = delete;
    ProviderListState& operator=(const ProviderListState&) = delete;

    // The list in force now. Replaced whole when a newer one arrives; a caller holding the
    // previous one keeps it intact.
    std::shared_ptr<const ProviderList> active() const;

private:
    friend ProviderSpec refresh_provider_list(ProviderListState& state, const HttpClient& client,
                                              const ProviderSpec& spec);

    const std::optional<std::filesystem::path> cache_path_;
    const std::optional<std::string> download_base_;
    const std::string signing_key_;
    const Clock& clock_;

    // Guards the three fields below. Held to decide and to record the start of an attempt, and
    // again from the end of an attempt until the new list is installed and written; never during
    // a download.
    mutable std::mutex mutex_;
    // When the last attempt started or ended; none until the first attempt of the run.
    std::optional<Clock::Instant> last_attempt_;
    bool last_attempt_ok_ = false;
    std::shared_ptr<const ProviderList> active_;
};

// The state of this run with the build's settings: cache file "provider-list-v1.json" in
// `cache_dir` (none: no file), provider_list_download_base and list_signing_key.
std::unique_ptr<ProviderListState>
make_provider_list_state(const std::optional<std::filesystem::path>& cache_dir);

// `spec` with the active list applied, after downloading and checking the list first when a
// check is due. Never fails and never reports: a failed download or check only brings the next
// check forward to an hour later. While one caller downloads, others do not wait for it; they get
// the list that is active at that moment. `client` is the additional providers' HTTP client.
ProviderSpec refresh_provider_list(ProviderListState& state, const HttpClient& client,
                                   const ProviderSpec& spec);

} // namespace tessaline
