#include "support/unique_fd.h"

#include "fixtures/temp_dir.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/time.h>
#include <thread>

namespace tessaline {
namespace {

extern "C" void on_alarm(int /*signal*/) {}

// A timer signal, caught without SA_RESTART, keeps breaking into a write that a pipe holds up:
// the bytes arrive whole and in order only when every interrupted write is tried again and every
// partial one is continued where it stopped.
TEST(FileDescriptors, WriteAllContinuesInterruptedAndPartialWrites) {
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);

    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }

    // The reader blocks the signal (threads inherit the mask), so it lands in the writer.
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigset_t old_mask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &alarm_only, &old_mask), 0);
    std::string received;
    std::thread reader([&] {
        std::array<char, 4096> buffer{};
        while (true) {
            const auto got = read_retrying(read_end.get(), buffer);
            if (!got || *got == 0) {
                return;
            }
            received.append(buffer.data(), *got);
        }
    });
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr), 0);

    itimerval every_200us{{0, 200}, {0, 200}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every_200us, nullptr), 0);
    const auto written = write_all(write_end.get(), bytes);
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    write_end.reset();
    reader.join();

    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_TRUE(received == bytes) << "received " << received.size() << " bytes";
}

TEST(FileDescriptors, ReportTheSystemsErrors) {
    testing::TempDir dir;
    const UniqueFd missing = open_retrying((dir / "absent").c_str(), O_RDONLY | O_CLOEXEC);
    const int open_error = errno;
    EXPECT_FALSE(missing);
    EXPECT_EQ(open_error, ENOENT);

    const UniqueFd folder = open_at_retrying(AT_FDCWD, dir.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(folder);
    std::array<char, 8> buffer{};
    const auto read = read_retrying(folder.get(), buffer);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), std::errc::is_a_directory);
    const auto written = write_all(folder.get(), "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), std::errc::bad_file_descriptor);
}

} // namespace
} // namespace tessaline
