#include "support/atomic_file.h"

#include "fixtures/temp_dir.h"
#include "support/bounded_read.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaline {
namespace {

// A writer killed at any moment leaves the store with one complete content, never a mixture or
// a truncated file: the rename either happened or it did not.
TEST(WriteFileAtomicallyUnderKill, StoreIsAlwaysOneCompleteContent) {
    testing::TempDir dir;
    const auto target = dir / "cache/quota-snapshots-v1.json";
    // Different lengths and fillings, large enough that a kill often lands inside a write.
    const std::string first(3 * 1024 * 1024, 'A');
    const std::string second(2 * 1024 * 1024 + 17, 'B');
    ASSERT_TRUE(write_file_atomically(target, first));

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 4000);

    for (int round = 0; round < 150; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(ready[0]);
            for (std::size_t i = 0;; ++i) {
                if (!write_file_atomically(target, i % 2 == 0 ? second : first)) {
                    ::_exit(2);
                }
                if (i == 0) {
                    // The loop is running: the parent may now pick its moment.
                    (void)::write(ready[1], "r", 1);
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_EQ(got, 1) << "the writer failed before its first complete write";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

        auto content = read_file_limited(target, first.size() + 1);
        ASSERT_TRUE(content.has_value()) << content.error().message();
        ASSERT_TRUE(*content == first || *content == second)
            << "round " << round << ": " << content->size() << " bytes, a mixture or a part";
    }
}

} // namespace
} // namespace tessaline
