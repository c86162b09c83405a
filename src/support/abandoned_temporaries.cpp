#include "support/abandoned_temporaries.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/core.h>

namespace tessaline {

namespace {

namespace fs = std::filesystem;

// Two names made in the same nanosecond still differ.
std::atomic<std::uint64_t> name_counter{0};

bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits as fmt writes a positive pid_t, nothing else.
std::optional<pid_t> parse_process_id(std::string_view text) {
    pid_t pid = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || pid <= 0 ||
        text.front() == '0') {
        return std::nullopt;
    }
    return pid;
}

// The program a process runs, as its /proc entry names it; nothing when that cannot be read.
std::optional<fs::path> process_program(const std::string& pid) {
    std::error_code error;
    auto program = fs::read_symlink("/proc/" + pid + "/exe", error);
    if (error) {
        return std::nullopt;
    }
    return program;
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

std::string new_temporary_name(std::string_view prefix) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return fmt::format("{}{}-{}-{}", prefix, ::getpid(), ns < 0 ? 0 : ns,
                       name_counter.fetch_add(1));
}

std::optional<pid_t> temporary_name_process(std::string_view name, const TemporaryNames& names) {
    if (!name.starts_with(names.prefix)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(names.prefix.size());
    const auto dash = rest.find('-');
    const std::string_view pid = rest.substr(0, dash);
    if (!names.numbered) {
        return dash == std::string_view::npos ? parse_process_id(pid) : std::nullopt;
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
            return parse_process_id(pid);
        }
        rest = rest.substr(next + 1);
    }
}

bool temporary_owner_has_ended(pid_t pid) {
    if (pid == ::getpid()) {
        return false;
    }
    if (::kill(pid, 0) != 0) {
        return errno == ESRCH;
    }
    const auto theirs = process_program(std::to_string(pid));
    const auto ours = process_program("self");
    return theirs && ours && *theirs != *ours;
}

void remove_abandoned_temporaries(const fs::path& folder, const TemporaryNames& names) {
    const uid_t me = ::geteuid();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& path = entry->path();
        const auto pid = temporary_name_process(path.filename().string(), names);
        struct stat status {};
        if (!pid || ::lstat(path.c_str(), &status) != 0 || !is_of_kind(status, names.kind) ||
            status.st_uid != me || !is_old_enough(status, names.min_age) ||
            !temporary_owner_has_ended(*pid)) {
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
