// The tests' temporary folders: a test process leaves nothing in the temporary folder, not even
// the folders of the copies of it that end without unwinding (a forked copy that is killed, the
// copy a death test runs, which exits from within the test). The test runs itself in a copy of
// this program with a temporary folder of its own, which must be empty once that copy has exited.

#include "fixtures/temp_dir.h"
#include "support/process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace tessaline {
namespace {

constexpr const char* kProbeVariable = "TESSALINE_TEMP_DIR_PROBE";

// What the copy does: it makes a folder of its own, and copies of it make theirs and end
// without unwinding.
void make_folders_in_copies_that_end_without_unwinding() {
    // Before the copy makes a folder of its own: the first folder a process makes is that of a
    // copy that ends without unwinding.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const testing::TempDir of_the_death_test;
            of_the_death_test.write("left-by-the-death-test.txt", "x");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    const testing::TempDir own;
    own.write("kept-until-the-end.txt", "x");

    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        const testing::TempDir of_the_copy;
        of_the_copy.write("left-by-the-copy.txt", "x");
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
}

TEST(TempDirTest, ATestProcessLeavesNothingInTheTemporaryFolder) {
    if (std::getenv(kProbeVariable) != nullptr) {
        make_folders_in_copies_that_end_without_unwinding();
        return;
    }
    using namespace std::chrono_literals;
    const testing::TempDir temp; // the copy's temporary folder
    SpawnOptions options;
    options.program = std::filesystem::read_symlink("/proc/self/exe");
    options.args = {"--gtest_filter=TempDirTest.ATestProcessLeavesNothingInTheTemporaryFolder"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (!variable.starts_with("TMPDIR=") &&
            !variable.starts_with("TESSALINE_TEST_TEMP_ROOT=")) {
            options.env.push_back(variable);
        }
    }
    options.env.push_back("TMPDIR=" + temp.path().string());
    options.env.push_back(std::string(kProbeVariable) + "=1");
    const auto run = run_with_deadline(options, std::nullopt, 120s, 1 << 20);
    ASSERT_TRUE(run) << run.error();
    ASSERT_FALSE(run->timed_out) << "the copy did not end";
    ASSERT_TRUE(run->status && WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0)
        << (run->out ? run->out->bytes : run->out.error());
    ASSERT_TRUE(run->out);
    EXPECT_NE(run->out->bytes.find("[  PASSED  ] 1 test"), std::string::npos) << run->out->bytes;

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path())) {
        left.push_back(entry.path().lexically_relative(temp.path()).string());
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << "left in the temporary folder";
}

} // namespace
} // namespace tessaline
