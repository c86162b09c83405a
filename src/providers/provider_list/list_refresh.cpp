#include "providers/provider_list/list_refresh.h"

#include "support/atomic_file.h"
#include "support/bounded_read.h"
#include "support/json.h"

#include <cstdlib>
#include <utility>

namespace tessaline {

namespace {

// What one download gave: the body, nothing (404: no list is published), or a failure.
struct DownloadFailed {};
using Download = std::expected<std::optional<std::string>, DownloadFailed>;

// One GET with the client's default headers only, its body capped at `limit` bytes: a declared
// length over the limit ends the exchange before the body, and a body that grows past it is cut
// off there.
Download download_limited(const HttpClient& client, std::string url, std::size_t limit) {
    HttpRequest request;
    request.url = std::move(url);
    auto response = client.fetch_limited(request, limit, [limit](const ResponseHead& head) {
        const bool success = head.status >= 200 && head.status <= 299;
        return success && !(head.content_length && *head.content_length > limit);
    });
    if (!response) {
        return std::unexpected(DownloadFailed{});
    }
    if (response->head.status == 404) {
        return std::optional<std::string>();
    }
    if (response->head.status < 200 || response->head.status > 299 ||
        response->body_state != LimitedBodyState::complete) {
        return std::unexpected(DownloadFailed{});
    }
    return std::optional<std::string>(std::move(response->body));
}

struct Attempt {
    bool failed = true;
    std::optional<ProviderList> list; // a verified list, when one was published
    std::string list_text;
    std::string signature_text;
};

Attempt attempt_download(const HttpClient& client, std::string_view base,
                         std::string_view signing_key) {
    while (base.ends_with('/')) {
        base.remove_suffix(1);
    }
    Attempt attempt;
    const auto list =
        download_limited(client, std::string(base).append(provider_list_download_path),
                         provider_list_download_limit);
    if (!list) {
        return attempt;
    }
    if (!*list) {
        attempt.failed = false; // nothing published: checked, nothing new
        return attempt;
    }
    const auto signature =
        download_limited(client, std::string(base).append(provider_list_signature_path),
                         provider_list_signature_limit);
    if (!signature || !*signature) {
        return attempt;
    }
    // A signature that is not UTF-8 text is not base64 either, so the check refuses it too.
    attempt.list = verify_provider_list(**list, **signature, signing_key);
    if (!attempt.list) {
        return attempt;
    }
    attempt.failed = false;
    attempt.list_text = **list;
    attempt.signature_text = **signature;
    return attempt;
}

// The cache file: {"list": document as downloaded, "signature": signature file as downloaded}.
void write_list_cache(const std::filesystem::path& path, std::string_view list,
                      std::string_view signature) {
    std::string text;
    JsonWriter writer(text);
    writer.begin_object();
    serialize_string_field(writer, "list", list);
    serialize_string_field(writer, "signature", signature);
    writer.end_object();
    // A failed write keeps the previous file; the new list still holds for this run.
    (void)write_file_atomically(path, text);
}

std::optional<ProviderList> read_list_cache(const std::filesystem::path& path,
                                            std::string_view signing_key) {
    const auto text = read_regular_file_limited(path, provider_list_cache_limit + 1);
    if (!text || text->size() > provider_list_cache_limit) {
        return std::nullopt;
    }
    const auto tree = parse_json(*text, {.refuse_duplicate_keys = true});
    if (!tree || !tree->is_object()) {
        return std::nullopt;
    }
    const auto list = tree->find("list");
    const auto signature = tree->find("signature");
    if (list == tree->end() || !list->is_string() || signature == tree->end() ||
        !signature->is_string()) {
        return std::nullopt;
    }
    // Checked again on every start: the file is only a copy, and anyone who can write the cache
    // folder could have edited it.
    return verify_provider_list(list->get_ref<const std::string&>(),
                                signature->get_ref<const std::string&>(), signing_key);
}

std::shared_ptr<const ProviderList>
first_active_list(const std::optional<std::filesystem::path>& path, std::string_view signing_key) {
    auto active = std::make_shared<const ProviderList>(
        parse_provider_list(default_provider_list_document).value_or(ProviderList{1, {}}));
    if (!path) {
        return active;
    }
    if (auto cached = read_list_cache(*path, signing_key);
        cached && cached->version >= active->version) {
        active = std::make_shared<const ProviderList>(std::move(*cached));
    }
    return active;
}

} // namespace

std::optional<std::string> provider_list_download_base() {
    std::string base = TESSALINE_BUILD_DOWNLOAD_BASE;
#ifdef TESSALINE_TEST_HOOKS
    if (const char* hook = std::getenv("TESSALINE_DOWNLOAD_BASE"); hook != nullptr && *hook != 0) {
        base = hook;
    }
#endif
    if (base.empty()) {
        return std::nullopt;
    }
    return base;
}

ProviderListState::ProviderListState(std::optional<std::filesystem::path> cache_path,
                                     std::optional<std::string> download_base,
                                     std::string signing_key, const Clock& clock)
    : cache_path_(std::move(cache_path)), download_base_(std::move(download_base)),
      signing_key_(std::move(signing_key)), clock_(clock),
      active_(first_active_list(cache_path_, signing_key_)) {}

std::shared_ptr<const ProviderList> ProviderListState::active() const {
    const std::lock_guard lock(mutex_);
    return active_;
}

std::unique_ptr<ProviderListState>
make_provider_list_state(const std::optional<std::filesystem::path>& cache_dir) {
    std::optional<std::filesystem::path> cache_path;
    if (cache_dir) {
        cache_path = *cache_dir / provider_list_cache_file_name;
    }
    return std::make_unique<ProviderListState>(std::move(cache_path), provider_list_download_base(),
                                               list_signing_key());
}

ProviderSpec refresh_provider_list(ProviderListState& state, const HttpClient& client,
                                   const ProviderSpec& spec) {
    {
        std::unique_lock lock(state.mutex_);
        const bool due =
            !state.last_attempt_ || state.clock_.now_instant() - *state.last_attempt_ >=
                                        (state.last_attempt_ok_ ? provider_list_check_interval
                                                                : provider_list_retry_interval);
        if (!state.download_base_ || !due) {
            const auto active = state.active_;
            lock.unlock();
            return apply_provider_list(*active, spec);
        }
        // Recorded as failed until it ends: a call arriving meanwhile sees an attempt that has
        // just begun and starts no second download.
        state.last_attempt_ = state.clock_.now_instant();
        state.last_attempt_ok_ = false;
    }

    Attempt attempt;
    try {
        attempt = attempt_download(client, *state.download_base_, state.signing_key_);
    } catch (...) {
        // Stays a failed attempt; the list in force is unchanged.
    }

    std::shared_ptr<const ProviderList> active;
    {
        const std::lock_guard lock(state.mutex_);
        state.last_attempt_ = state.clock_.now_instant();
        state.last_attempt_ok_ = !attempt.failed;
        // An equal version replaces the active list too, so a re-signed list of the same version
        // still reaches the cache file.
        if (attempt.list && attempt.list->version >= state.active_->version) {
            state.active_ = std::make_shared<const ProviderList>(std::move(*attempt.list));
            if (state.cache_path_) {
                write_list_cache(*state.cache_path_, attempt.list_text, attempt.signature_text);
            }
        }
        active = state.active_;
    }
    return apply_provider_list(*active, spec);
}

} // namespace tessaline
