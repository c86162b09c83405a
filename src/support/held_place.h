#pragma once

// Steps that touch a folder which may stop answering: a folder on a network share or a FUSE file
// system whose server hung keeps every thread that looks at it (a stat, an open, a listing) in
// the kernel until the share answers again, which may take minutes or never happen. Such a step
// runs on a worker thread of its own while its caller waits only until the read's deadline: a
// step that finishes in time gives its value, one that does not gives the caller a text naming
// the folder, and its worker is left to end whenever the kernel lets it go.
//
// The places are kept in a registry: while a worker is held on a folder, a new step of the same
// folder fails at once with the same text and starts no second worker, so a folder that stopped
// answering holds one thread however often it is read. Once the held worker ends, the folder is
// used again. Steps of one folder run one at a time.

#include "support/process.h"

#include <condition_variable>
#include <exception>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace tessaline {

// The name of a worker's thread, as `ps -L`, `top -H` and /proc show it: a thread held on a
// folder shows what it is.
inline constexpr char kPlaceWorkerName[] = "folder step";

// "The folder "<place>" did not answer in time. ...": the text of a step that was held.
std::string place_not_answering_text(const std::filesystem::path& place);

class HeldPlaces {
public:
    HeldPlaces();

    // Runs `step` on a worker thread and waits for it until `deadline`. The step gets only what
    // it owns: it must hold copies of its inputs, since it may outlive the caller and anything the
    // caller's frame held. The error is place_not_answering_text(place) when the step did not end
    // in time, when a worker is already held on `place` or the deadline has passed (then at once,
    // and no step runs); or
    // the text of a worker that could not be started, or of a step that threw.
    template <typename Step>
    std::expected<std::invoke_result_t<Step&>, std::string> run(const std::filesystem::path& place,
                                                                SteadyInstant deadline, Step step);

    // Whether a worker is held on `place` now (its caller gave up waiting, and it has not ended).
    bool held(const std::filesystem::path& place) const;

private:
    // The registry and every outcome share one lock: a step's end, a caller's time-out and a new
    // step of the same place are decided in one order.
    struct Registry {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::string, bool> busy; // place -> held (its caller gave up)
    };

    template <typename Value> struct Outcome {
        std::optional<Value> value;
        std::exception_ptr failure;
        bool done = false;
    };

    // Claims `place` for a new worker, waiting (until `deadline`) for a worker that is still in
    // time; the error is the text of a place that is held or did not come free.
    std::expected<void, std::string> claim(const std::string& place, SteadyInstant deadline);

    std::shared_ptr<Registry> registry_;
};

// The process's registry, used by every read of the providers.
HeldPlaces& held_places();

// How long a look at a folder that is no part of a longer read's time may take: a sign-in file,
// a database, a profile's check. Such looks take microseconds; a folder that takes this long has
// stopped answering.
inline constexpr std::chrono::milliseconds kFolderLookLimit{5'000};

// One such look through the process's registry, within kFolderLookLimit.
template <typename Step>
std::expected<std::invoke_result_t<Step&>, std::string>
look_at_folder(const std::filesystem::path& folder, Step step) {
    return held_places().run(folder, std::chrono::steady_clock::now() + kFolderLookLimit,
                             std::move(step));
}

// The text of a step that could not be run or failed unexpectedly.
std::string place_step_failed_text(const std::filesystem::path& place);

template <typename Step>
std::expected<std::invoke_result_t<Step&>, std::string>
HeldPlaces::run(const std::filesystem::path& place, SteadyInstant deadline, Step step) {
    using Value = std::invoke_result_t<Step&>;
    const std::string key = place.native();
    // A read out of time starts nothing, and holds no place it never tried.
    if (std::chrono::steady_clock::now() >= deadline) {
        return std::unexpected(place_not_answering_text(place));
    }
    if (auto claimed = claim(key, deadline); !claimed) {
        return std::unexpected(std::move(claimed.error()));
    }
    auto outcome = std::make_shared<Outcome<Value>>();
    try {
        std::thread([registry = registry_, key, outcome, step = std::move(step)]() mutable {
            (void)::pthread_setname_np(::pthread_self(), kPlaceWorkerName);
            std::optional<Value> value;
            std::exception_ptr failure;
            try {
                value.emplace(step());
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard hold(registry->mutex);
                outcome->value = std::move(value);
                outcome->failure = failure;
                outcome->done = true;
                registry->busy.erase(key);
            }
            registry->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard hold(registry_->mutex);
            registry_->busy.erase(key);
        }
        registry_->changed.notify_all();
        return std::unexpected(place_step_failed_text(place));
    }
    std::unique_lock hold(registry_->mutex);
    if (!registry_->changed.wait_until(hold, deadline, [&] { return outcome->done; })) {
        // Held: later steps of this place fail at once until the worker ends.
        registry_->busy[key] = true;
        hold.unlock();
        registry_->changed.notify_all();
        return std::unexpected(place_not_answering_text(place));
    }
    if (outcome->failure || !outcome->value) {
        return std::unexpected(place_step_failed_text(place));
    }
    return std::move(*outcome->value);
}

} // namespace tessaline
