#include "support/abandoned_temporaries.h"

#include "support/held_place.h"
#include "support/unique_fd.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/core.h>

namespace tessaline {

namespace {

namespace fs = std::filesystem;

// Two names made in the same nanosecond still differ.
std::atomic<std::uint64_t> name_counter{0};

// How long a look at another process's start time may take. It takes microseconds; one that
// takes this long is held in the kernel (see owner_start_time).
constexpr std::chrono::milliseconds kOwnerLookLimit{2'000};

bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits as fmt writes an unsigned number: no sign, no leading zero.
template <typename Number> std::optional<Number> parse_decimal(std::string_view text) {
    Number number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!all_digits(text) || failure != std::errc() || end != text.data() + text.size() ||
        (text.front() == '0' && text.size() > 1)) {
        return std::nullopt;
    }
    return number;
}

// "<pid>" or "<pid>.<start time>".
std::optional<TemporaryOwner> parse_owner(std::string_view text) {
    const auto dot = text.find('.');
    const auto pid = parse_decimal<pid_t>(text.substr(0, dot));
    if (!pid || *pid <= 0) {
        return std::nullopt;
    }
    if (dot == std::string_view::npos) {
        return TemporaryOwner{*pid, std::nullopt};
    }
    const auto start_time = parse_decimal<std::uint64_t>(text.substr(dot + 1));
    if (!start_time) {
        return std::nullopt;
    }
    return TemporaryOwner{*pid, *start_time};
}

// The start time of process `pid` (the 22nd field of /proc/<pid>/stat, counted after the
// command name, which may hold spaces and parentheses itself); none when it cannot be read.
std::optional<std::uint64_t> process_start_time(pid_t pid) {
    constexpr std::size_t kFieldsBeforeStartTime = 19; // after the name: fields 3 to 21
    const UniqueFd stat =
        open_retrying(fmt::format("/proc/{}/stat", pid).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (!stat) {
        return std::nullopt;
    }
    std::array<char, 4096> bytes{};
    const auto got = read_retrying(stat.get(), std::span(bytes.data(), bytes.size()));
    if (!got) {
        return std::nullopt;
    }
    std::string_view fields(bytes.data(), *got);
    const auto name_end = fields.rfind(')');
    if (name_end == std::string_view::npos) {
        return std::nullopt;
    }
    fields.remove_prefix(name_end + 1);
    for (std::size_t skipped = 0; skipped <= kFieldsBeforeStartTime; ++skipped) {
        const auto space = fields.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        fields.remove_prefix(space + 1);
    }
    return parse_decimal<std::uint64_t>(fields.substr(0, fields.find(' ')));
}

// The start time of process `pid`, another than this one, read within kOwnerLookLimit on a
// worker of the process's held places: /proc/<pid>/stat, the only place that tells it, blocks
// its reader while the process is held in its exec (its program, or a file its exec closes, on a
// file system that stopped answering), and an owner's id may belong to such a process now. None
// when it cannot be read in time; a held read keeps its worker until the kernel lets it go, and
// another look at the same process meanwhile answers none at once.
std::optional<std::uint64_t> owner_start_time(pid_t pid) {
    auto started = held_places().run(fmt::format("/proc/{}", pid),
                                     std::chrono::steady_clock::now() + kOwnerLookLimit,
                                     [pid] { return process_start_time(pid); });
    return started ? *started : std::nullopt;
}

bool is_old_enough(const struct stat& status, std::chrono::seconds min_age) {
    if (min_age <= std::chrono::seconds::zero()) {
        return true;
    }
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    return std::chrono::system_clock::now() - changed >= min_age;
}

bool is_of_kind(const struct stat& status, TemporaryKind kind) {
    switch (kind) {
    case TemporaryKind::file:
        return S_ISREG(status.st_mode) && status.st_nlink == 1;
    case TemporaryKind::folder:
        return S_ISDIR(status.st_mode);
    }
    return false;
}

} // namespace

std::string temporary_owner_text(const TemporaryOwner& owner) {
    if (!owner.start_time) {
        return std::to_string(owner.pid);
    }
    return fmt::format("{}.{}", owner.pid, *owner.start_time);
}

TemporaryOwner this_process_owner() {
    // Read once per process: a child forked from this one is another owner.
    static std::mutex mutex;
    static std::optional<TemporaryOwner> known;
    const pid_t pid = ::getpid();
    std::lock_guard lock(mutex);
    if (!known || known->pid != pid || !known->start_time) {
        known = TemporaryOwner{pid, process_start_time(pid)};
    }
    return *known;
}

std::string new_temporary_name(std::string_view prefix) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return fmt::format("{}{}-{}-{}", prefix, temporary_owner_text(this_process_owner()),
                       ns < 0 ? 0 : ns, name_counter.fetch_add(1));
}

std::optional<TemporaryOwner> temporary_name_owner(std::string_view name,
                                                   const TemporaryNames& names) {
    if (!name.starts_with(names.prefix)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(names.prefix.size());
    const auto dash = rest.find('-');
    const auto owner = parse_owner(rest.substr(0, dash));
    if (!names.numbered) {
        return dash == std::string_view::npos ? owner : std::nullopt;
    }
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    for (rest = rest.substr(dash + 1);;) {
        const auto next = rest.find('-');
        if (!all_digits(rest.substr(0, next))) {
            return std::nullopt;
        }
        if (next == std::string_view::npos) {
            return owner;
        }
        rest = rest.substr(next + 1);
    }
}

bool temporary_owner_has_ended(const TemporaryOwner& owner) {
    // No process has the id: nothing of /proc needs reading.
    if (::kill(owner.pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    if (owner.start_time) {
        if (const auto started = owner_start_time(owner.pid)) {
            return *started != *owner.start_time;
        }
    }
    return false;
}

void remove_abandoned_temporaries(const fs::path& folder, const TemporaryNames& names) {
    const uid_t me = ::geteuid();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& path = entry->path();
        const auto owner = temporary_name_owner(path.filename().string(), names);
        struct stat status {};
        if (!owner || ::lstat(path.c_str(), &status) != 0 || !is_of_kind(status, names.kind) ||
            status.st_uid != me || !is_old_enough(status, names.min_age) ||
            !temporary_owner_has_ended(*owner)) {
            continue;
        }
        std::error_code ignored;
        if (names.kind == TemporaryKind::folder) {
            fs::remove_all(path, ignored);
        } else {
            fs::remove(path, ignored);
        }
    }
}

} // namespace tessaline
