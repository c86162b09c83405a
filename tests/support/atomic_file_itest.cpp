#include "support/atomic_file.h"

#include "fixtures/live_processes.h"
#include "fixtures/temp_dir.h"
#include "support/bounded_read.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

TEST(RemoveStaleTemporaries, RemovesOnlyRegularFilesOfEndedProcessesNamedAfterATarget) {
    testing::TempDir dir;
    const std::string ended = std::to_string(testing::ended_process_id());
    const std::string running = std::to_string(::getpid());
    const std::string_view targets[] = {"usage-cooldowns-v2.json", "quota-snapshots-v1.json",
                                        "provider-list-v1.json", "additional-cooldowns-v1.json",
                                        "marker"};

    const auto swept = {dir.write("usage-cooldowns-v2.tmp-" + ended, "{\"entries\":{}}"),
                        dir.write("quota-snapshots-v1.tmp-" + ended, "{\"entr")};
    std::vector<std::filesystem::path> kept = {
        dir.write("usage-cooldowns-v2.tmp-" + running, "{}"), // a writer at work
        dir.write("quota-snapshots-v1.tmp-0" + ended, "{}"),  // no name of ours
        dir.write("quota-snapshots-v1.tmp-" + ended + "x", "{}"),
        dir.write("other-store.tmp-" + ended, "{}"),
        dir.write("quota-snapshots-v1.json", "{}"),
        dir / ("provider-list-v1.tmp-" + ended),        // a FIFO
        dir / ("additional-cooldowns-v1.tmp-" + ended), // a link to a regular file
        dir / ("marker.tmp-" + ended),                  // a folder
    };
    ASSERT_EQ(::mkfifo((dir / ("provider-list-v1.tmp-" + ended)).c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "quota-snapshots-v1.json",
                                    dir / ("additional-cooldowns-v1.tmp-" + ended));
    std::filesystem::create_directory(dir / ("marker.tmp-" + ended));
    if (::geteuid() == 0) { // only root can give a file to another user
        const auto foreign = dir.write(
            "usage-cooldowns-v2.tmp-" + std::to_string(testing::ended_process_id()), "{}");
        ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
        kept.push_back(foreign);
    }

    remove_stale_temporaries(dir.path(), targets);

    for (const auto& path : swept) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
    for (const auto& path : kept) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
    // A folder that is not there is no failure.
    remove_stale_temporaries(dir / "missing", targets);
}

} // namespace
} // namespace tessaline
