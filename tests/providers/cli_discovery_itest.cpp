/*
 * Runs a scripted child process and checks what ending it does to its exit status and its pipes.
 * Each test spawns the fake program, kills or discards it, and then reaps it through status_of,
 * which yields the raw wait status that the W* macros decode.
 */
#include "providers/cli_discovery.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace tessaline {
namespace {

using namespace std::chrono_literals;

ChildProcess spawn_fake(std::vector<std::string> args) {
    SpawnOptions options;
    options.program = TESSALINE_FAKE_BIN_DIR "/scripted_cli";
    options.args = std::move(args);
    options.env = environment_snapshot();
    options.pipe_stdin = true;
    options.pipe_stdout = true;
    options.pipe_stderr = true;
    auto child = spawn_process(options);
    if (!child) {
        // Thrown because gtest's ASSERT macros cannot be used in a function that returns a value.
        throw std::runtime_error(child.error());
    }
    return std::move(*child);
}

int status_of(ChildProcess& child) {
    auto waited = child.wait_until(std::chrono::steady_clock::now() + 60s);
    // The outer check catches a failed wait, the inner one a deadline that passed with no status.
    if (!waited || !*waited) {
        throw std::runtime_error("the child was not reaped");
    }
    return **waited;
}

TEST(ChildProcessEnd, KillEndsAndReapsARunningChildAndClosesItsInput) {
    auto child = spawn_fake({"--sleep", "600000"});
    kill_child_process(child);

    const int status = status_of(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(child.stdin_fd(), -1);
    // What it wrote can still be read: its output pipes stay open.
    EXPECT_GE(child.stdout_fd(), 0);
    EXPECT_GE(child.stderr_fd(), 0);
}

TEST(ChildProcessEnd, DiscardAlsoClosesTheOutputPipes) {
    auto child = spawn_fake({"--sleep", "600000"});
    discard_child_process(child);

    const int status = status_of(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(child.stdin_fd(), -1);
    EXPECT_EQ(child.stdout_fd(), -1);
    EXPECT_EQ(child.stderr_fd(), -1);
}

TEST(ChildProcessEnd, AChildAlreadyReapedKeepsItsExitStatus) {
    auto child = spawn_fake({"--exit", "3"});
    ASSERT_EQ(WEXITSTATUS(status_of(child)), 3);

    // The child is already reaped, so discarding must leave the stored status alone: still exit
    // code 3, not SIGKILL.
    discard_child_process(child);
    const int status = status_of(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
}

} // namespace
} // namespace tessaline
