#include "additional/refresh.h"

#include "additional/local/local_reads.h"
#include "additional/request_engine.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tessaline {

namespace {

std::optional<AdditionalSnapshot> fresh_cached_snapshot(AdditionalProviderService& service,
                                                        std::string_view provider_id,
                                                        const Fingerprint& fingerprint,
                                                        std::optional<Clock::Instant> since) {
    std::lock_guard guard(service.results.mutex);
    const auto found = service.results.value.find(provider_id);
    if (found == service.results.value.end() ||
        !cached_snapshot_is_fresh(found->second, fingerprint, since, *service.clock)) {
        return std::nullopt;
    }
    return found->second.snapshot;
}

// Marks a provider read as running from `started` until it is dropped.
class RunningRead {
public:
    RunningRead(AdditionalProviderService& service, std::string id, Clock::Instant started)
        : service_(service), id_(std::move(id)) {
        std::lock_guard guard(service_.running_reads.mutex);
        service_.running_reads.value.insert_or_assign(id_, started);
    }
    RunningRead(const RunningRead&) = delete;
    RunningRead& operator=(const RunningRead&) = delete;
    ~RunningRead() {
        std::lock_guard guard(service_.running_reads.mutex);
        service_.running_reads.value.erase(id_);
    }

private:
    AdditionalProviderService& service_;
    std::string id_;
};

// The start of the read of the provider that runs now, when one does and began before `since`:
// a forced refresh joins it instead of reading again.
Clock::Instant join_running_read(AdditionalProviderService& service, std::string_view provider_id,
                                 Clock::Instant since) {
    std::lock_guard guard(service.running_reads.mutex);
    const auto running = service.running_reads.value.find(provider_id);
    return running == service.running_reads.value.end() ? since : std::min(since, running->second);
}

AdditionalResult read_provider(AdditionalProviderService& service, std::string_view provider_id,
                               bool force_refresh) {
    std::optional<Clock::Instant> since;
    if (force_refresh) {
        since = service.clock->now_instant();
    }
    auto entry = find_ready_provider(service, provider_id);
    if (!entry) {
        return additional_failure(std::move(entry.error()));
    }
    if (since) {
        since = join_running_read(service, entry->id, *since);
    }
    auto provider = await_async_lock(get_key_lock(service.key_locks, entry->id));

    if (entry->source != kApiSource) {
        return read_local_or_cli_usage(service, *entry);
    }
    auto credential = fetch_saved_provider_credential(service, entry->id);
    if (!credential) {
        return additional_failure(std::move(credential.error()));
    }
    const Fingerprint fingerprint = fingerprint_credential(credential->token, std::nullopt);
    if (auto cached = fresh_cached_snapshot(service, entry->id, fingerprint, since)) {
        return std::move(*cached);
    }

    const ProviderSpec spec = refresh_provider_list(*service.provider_list, service.client, *entry);
    const Clock::Instant started_at = service.clock->now_instant();
    const RunningRead running(service, entry->id, started_at);
    auto snapshot = fetch_api_usage(service, spec, credential->token);
    if (!snapshot) {
        return snapshot;
    }
    // A credential replaced or removed while the read ran, without going through this
    // provider's lock, must not have its predecessor's reading shown or kept under its name.
    const auto after = fetch_saved_provider_credential(service, entry->id);
    if (!after || fingerprint_credential(after->token, std::nullopt) != fingerprint) {
        return additional_failure(std::string(kProviderCredentialChangedMessage));
    }
    store_additional_result(service, entry->id, *snapshot, started_at, fingerprint);
    return snapshot;
}

} // namespace

AdditionalResult refresh_additional_provider(AdditionalProviderService& service,
                                             std::string_view provider_id, bool force_refresh) {
    return read_provider(service, provider_id, force_refresh);
}

} // namespace tessaline
