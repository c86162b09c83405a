#include "support/bounded_read.h"

#include "fixtures/temp_dir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::TempDir;

// Bytes that differ from position to position, so a read that skipped or repeated a chunk shows.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

// The largest accepted store file; limits past the internal read chunk catch chunking faults.
constexpr std::size_t kAccepted = 65'536;

TEST(ReadFileLimited, KeepsAtMostLimitBytes) {
    struct Case {
        std::size_t file_size;
        std::size_t expected_size;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {kAccepted - 1, kAccepted - 1},
        {kAccepted, kAccepted},
        {kAccepted + 1, kAccepted + 1},
        {kAccepted + 2, kAccepted + 1},
        {3 * kAccepted, kAccepted + 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_size);
        const auto content = patterned(c.file_size);
        const auto path = dir.write("store.json", content);
        auto bytes = read_file_limited(path, kAccepted + 1);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
        ASSERT_EQ(bytes->size(), c.expected_size);
        EXPECT_TRUE(*bytes == content.substr(0, c.expected_size)) << "content differs";
    }
}

TEST(ReadFileLimited, ReportsMissingFileAndReadErrors) {
    TempDir dir;
    auto missing = read_file_limited(dir / "absent.json", 10);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

    // A folder opens read-only but cannot be read: the read error comes back, not "empty".
    auto folder = read_file_limited(dir.path(), 10);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), std::errc::is_a_directory);
}

TEST(ReadToEndLimited, StartsAtTheCurrentPosition) {
    TempDir dir;
    const auto path = dir.write("f", "0123456789");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    auto bytes = read_to_end_limited(fd, 100);
    ::close(fd);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, "456789");
}

// A FIFO whose writer goes on far past the limit. The read must stop at the limit and close,
// which the writer sees as a broken pipe long before it is done. (The writer does end, so a read
// that ignored the limit fails this test instead of hanging it.)
TEST(ReadFileLimited, StopsAtTheLimitOnAnEndlessFifo) {
    TempDir dir;
    const auto fifo = dir / "endless";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string block = patterned(4096);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        for (int i = 0; fd >= 0 && i < 4096; ++i) {
            if (::write(fd, block.data(), block.size()) < 0 && errno != EINTR) {
                ::_exit(2);
            }
        }
        ::_exit(0);
    }

    const std::size_t limit = 10 * block.size() + 123;
    auto bytes = read_file_limited(fifo, limit);

    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
    ASSERT_EQ(bytes->size(), limit);
    for (std::size_t offset = 0; offset < limit; offset += block.size()) {
        ASSERT_TRUE(bytes->substr(offset, block.size()) == block.substr(0, limit - offset))
            << "content differs at offset " << offset;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

// The stores' read: only a regular file is read. A FIFO is refused without waiting for a writer
// and without reading what one sends. (The writer here sends a store's text and ends, so a read
// that ignored the rule fails this test instead of hanging it.)
TEST(ReadRegularFileLimited, ReadsRegularFilesOnlyAndNeverWaits) {
    TempDir dir;
    auto regular = read_regular_file_limited(dir.write("store.json", "{}"), 16);
    ASSERT_TRUE(regular.has_value()) << regular.error().message();
    EXPECT_EQ(*regular, "{}");
    auto missing = read_regular_file_limited(dir / "absent.json", 16);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

    const auto fifo = dir / "store-fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        (void)::write(fd, "{}", 2);
        ::_exit(0);
    }
    auto from_fifo = read_regular_file_limited(fifo, 16);
    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);

    for (const auto& [what, result] :
         {std::pair{"fifo", from_fifo},
          std::pair{"folder", read_regular_file_limited(dir.path(), 16)},
          std::pair{"device", read_regular_file_limited("/dev/zero", 16)}}) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(result.has_value()) << result->size() << " bytes read";
        EXPECT_EQ(result.error(), std::errc::invalid_argument);
    }
}

} // namespace
} // namespace tessaline
