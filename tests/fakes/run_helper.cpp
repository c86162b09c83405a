// A helper a tool's run leaves behind, for the child supervisor's tests. Each mode prints
// "helper N" (its pid) on standard output once it is what the mode says, then:
//
//   signal TARGET SIG FIFO   reads one byte of FIFO (the test's go-ahead), sends signal SIG to
//                            process TARGET, prints "sent N" and exits
//   fork-loop                in a session of its own, starts children without end, as fast as it
//                            can, each leaving for a session of its own to sleep for an hour; of
//                            them it keeps the kForkLoopChildren latest, killing and reaping the
//                            oldest for each new one
//   stop-loop TARGET         in a session of its own, stops process TARGET (SIGSTOP) again and
//                            again, without end
//   orphan MODE ARGS...      forks the helper MODE ARGS... and exits at once, so that the helper
//                            is left to the nearest child subreaper (it prints its own line)
//
// Exit codes: 64 for a wrong call, 70 for a failed write, 71 for a failed step.

#include "fake_io.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void print_line(const std::string& text) {
    fake_io::write_all(1, text + "\n");
}

[[noreturn]] void sleep_an_hour_and_exit() {
    timespec left{3600, 0};
    while (::nanosleep(&left, &left) != 0) {
    }
    std::_Exit(0);
}

void leave_for_own_session() {
    if (::setsid() < 0) {
        std::_Exit(71);
    }
}

[[noreturn]] void signal_on_go_ahead(pid_t target, int signal, const char* fifo) {
    print_line("helper " + std::to_string(::getpid()));
    const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
    char byte = 0;
    if (fd < 0 || ::read(fd, &byte, 1) != 1 || ::kill(target, signal) != 0) {
        std::_Exit(71);
    }
    print_line("sent " + std::to_string(::getpid()));
    std::_Exit(0);
}

// Enough that a walk through them takes longer than starting a few more, few enough for a
// shared machine.
constexpr std::size_t kForkLoopChildren = 64;

[[noreturn]] void fork_loop() {
    leave_for_own_session();
    print_line("helper " + std::to_string(::getpid()));
    pid_t children[kForkLoopChildren] = {};
    for (std::size_t next = 0;; next = (next + 1) % kForkLoopChildren) {
        if (children[next] > 0) {
            (void)::kill(children[next], SIGKILL);
            (void)::waitpid(children[next], nullptr, 0);
        }
        children[next] = ::fork();
        if (children[next] == 0) {
            leave_for_own_session();
            sleep_an_hour_and_exit();
        }
    }
}

[[noreturn]] void stop_loop(pid_t target) {
    leave_for_own_session();
    print_line("helper " + std::to_string(::getpid()));
    for (;;) {
        (void)::kill(target, SIGSTOP);
    }
}

[[noreturn]] void run(int argc, char** argv) {
    const std::string_view mode = argc > 0 ? argv[0] : "";
    if (mode == "signal" && argc == 4) {
        signal_on_go_ahead(static_cast<pid_t>(std::atol(argv[1])), std::atoi(argv[2]), argv[3]);
    }
    if (mode == "fork-loop" && argc == 1) {
        fork_loop();
    }
    if (mode == "stop-loop" && argc == 2) {
        stop_loop(static_cast<pid_t>(std::atol(argv[1])));
    }
    if (mode == "orphan" && argc > 1) {
        const pid_t helper = ::fork();
        if (helper == 0) {
            run(argc - 1, argv + 1);
        }
        std::_Exit(helper > 0 ? 0 : 71);
    }
    std::_Exit(64);
}

} // namespace

int main(int argc, char** argv) {
    run(argc - 1, argv + 1);
}
