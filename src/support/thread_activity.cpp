#include "support/thread_activity.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <string_view>

namespace tessaline {

ThreadActivityMeter::ThreadActivityMeter() : start_(counts()) {}

std::optional<ThreadActivityMeter::Counts> ThreadActivityMeter::counts() {
    // The thread's read count, from one read of its io file: the kernel counts that read only
    // once it has filled the buffer, so the count read leaves it out.
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::array<char, 512> buffer{};
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    rusage usage{};
    if (got <= 0 || ::getrusage(RUSAGE_THREAD, &usage) != 0) {
        return std::nullopt;
    }
    const std::string_view text(buffer.data(), static_cast<std::size_t>(got));
    constexpr std::string_view kReads = "syscr: ";
    const std::size_t at = text.find(kReads);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    Counts counts;
    const char* first = text.data() + at + kReads.size();
    if (std::from_chars(first, text.data() + text.size(), counts.reads).ec != std::errc()) {
        return std::nullopt;
    }
    counts.sleeps = static_cast<std::uint64_t>(usage.ru_nvcsw);
    counts.major_faults = static_cast<std::uint64_t>(usage.ru_majflt);
    return counts;
}

std::optional<ThreadActivity> ThreadActivityMeter::since() const {
    const auto now = counts();
    if (!start_ || !now) {
        return std::nullopt;
    }
    // The first look's own read is counted after it: one read less.
    const std::uint64_t reads = now->reads - start_->reads - 1;
    const std::uint64_t sleeps = now->sleeps - start_->sleeps;
    const std::uint64_t faults = now->major_faults - start_->major_faults;
    return ThreadActivity{.reads = reads, .waits = sleeps > faults ? sleeps - faults : 0};
}

} // namespace tessaline
