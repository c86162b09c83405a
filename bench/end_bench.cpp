// Measures how long ending a supervised tool takes (ChildProcess::end: the supervisor ends the
// tool and everything it started, then the child is killed and reaped), for a tool that can be
// ended and for one whose supervisor someone stopped, which the end resumes so that it ends the
// tool too; the wait is cut at kChildEndGrace either way. The tool is /bin/sleep, with a helper
// of its own in a session of its own for the first case.
// Prints the median and the slowest of each; the machines are shared, so compare runs made one
// after the other.
//
//   build/bench/end_bench [ROUNDS]       default 10 rounds

#include "support/process.h"
#include "support/process_setup.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace tessaline;
using Steady = std::chrono::steady_clock;

ChildProcess start_tool(bool with_session_helper) {
    SpawnOptions options;
    options.program = "/bin/sh";
    options.args = {"-c",
                    with_session_helper ? "setsid sleep 600 & exec sleep 600" : "exec sleep 600"};
    options.env = environment_snapshot();
    options.die_with_parent = true;
    options.new_process_group = true;
    auto child = spawn_process(options);
    if (!child) {
        std::fprintf(stderr, "%s\n", child.error().c_str());
        std::exit(1);
    }
    return std::move(*child);
}

// Until our child `pid` has stopped.
void await_stop(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT) != 0) {
    }
}

void report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %8.2f ms   slowest %8.2f ms\n", name, ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv) {
    prepare_process();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::vector<double> ended;
    std::vector<double> stopped;
    for (int round = 0; round < rounds; ++round) {
        {
            ChildProcess child = start_tool(true);
            const auto start = Steady::now();
            child.end();
            ended.push_back(
                std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        }
        {
            ChildProcess child = start_tool(false);
            ::kill(child.pid(), SIGSTOP);
            await_stop(child.pid());
            const auto start = Steady::now();
            child.end();
            stopped.push_back(
                std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        }
    }
    std::printf("grace %lld ms, %d rounds\n", static_cast<long long>(kChildEndGrace.count()),
                rounds);
    report("ended with a session helper", ended);
    report("supervisor stopped", stopped);
    return 0;
}
