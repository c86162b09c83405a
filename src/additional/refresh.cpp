#include "additional/refresh.h"

#include "additional/local/local_reads.h"
#include "additional/request_engine.h"

#include <algorithm>
#include <cstdint>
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

// The number of the first read from local files or a tool whose result a refresh arriving now
// may take: the read running now, else the next one to begin.
std::uint64_t joinable_local_read(AdditionalProviderService& service,
                                  std::string_view provider_id) {
    std::lock_guard guard(service.local_reads.mutex);
    const auto found = service.local_reads.value.find(provider_id);
    if (found == service.local_reads.value.end()) {
        return 1;
    }
    const LocalReadRecord& record = found->second;
    return record.running ? record.begun : record.begun + 1;
}

// Numbers a read from local files or a tool and marks it running until dropped; keep() makes its
// result the one later refreshes may join.
class LocalRead {
public:
    LocalRead(AdditionalProviderService& service, std::string id)
        : service_(service), id_(std::move(id)) {
        std::lock_guard guard(service_.local_reads.mutex);
        LocalReadRecord& record = service_.local_reads.value[id_];
        number_ = ++record.begun;
        record.running = true;
    }
    LocalRead(const LocalRead&) = delete;
    LocalRead& operator=(const LocalRead&) = delete;
    ~LocalRead() {
        std::lock_guard guard(service_.local_reads.mutex);
        service_.local_reads.value[id_].running = false;
    }

    void keep(const AdditionalResult& result) {
        std::lock_guard guard(service_.local_reads.mutex);
        LocalReadRecord& record = service_.local_reads.value[id_];
        record.ended = number_;
        record.last = result;
    }

private:
    AdditionalProviderService& service_;
    std::string id_;
    std::uint64_t number_ = 0;
};

// A provider not read over HTTP, under its lock: the result of a read that was running when the
// refresh arrived or began while it waited (so queued refreshes share one read of a slow tool),
// else the result of a read of its own.
AdditionalResult read_local_provider(AdditionalProviderService& service, const ProviderSpec& entry,
                                     std::uint64_t joinable_from) {
    {
        std::lock_guard guard(service.local_reads.mutex);
        const auto found = service.local_reads.value.find(entry.id);
        if (found != service.local_reads.value.end() && found->second.last &&
            found->second.ended >= joinable_from) {
            return *found->second.last;
        }
    }
    LocalRead read(service, entry.id);
    auto result = service.cli_tools ? read_local_or_cli_usage(service, entry, *service.cli_tools)
                                    : read_local_or_cli_usage(service, entry);
    read.keep(result);
    return result;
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
    if (entry->source != kApiSource) {
        const std::uint64_t joinable_from = joinable_local_read(service, entry->id);
        auto provider = await_async_lock(get_key_lock(service.key_locks, entry->id));
        return read_local_provider(service, *entry, joinable_from);
    }
    if (since) {
        since = join_running_read(service, entry->id, *since);
    }
    auto provider = await_async_lock(get_key_lock(service.key_locks, entry->id));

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
