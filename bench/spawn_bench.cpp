// Measures one tool start from a process of the application's size: this process first fills
// and touches a block of memory (400 MiB by default; 0 for a small process), then starts
// /bin/true in three ways, each until the tool's program runs (its exec has closed the
// descriptors marked close-on-exec, so a pipe's write end the child held reached its end):
//   posix_spawn            glibc's, the floor (it starts the child in our memory)
//   fork + exec            a copy of our address space, as a start with a pre-exec step had made
//   spawn_process          ours, through the child launcher (a request over its connection, the
//                          launcher's clone, the exec), plain and with die_with_parent (through
//                          the child supervisor)
// The launcher is small whatever our size, so its start should stay within twice posix_spawn's
// from a small process. Every CLI provider starts its tool supervised, so the last lines give the
// ratio to posix_spawn of both of ours. The ways take turns over several sets of rounds, so that
// a change of the machine's load meets every way alike; each ratio is the median of the sets'
// ratios (of their medians), with the lowest and highest beside it.
// After each start it writes one byte into every page of the block and counts the page faults and
// the processor time that pass costs: a fork leaves our pages write-protected for the copy, and
// each first write afterwards faults. The same pass with no start before it is the baseline.
// Prints the median and the slowest start, and the faults and processor time of the pass after
// the last start; the machines are shared, so compare runs made one after the other.
//
//   build/bench/spawn_bench [ROUNDS [MIB [SETS]]]   default 20 rounds per set, 400 MiB, 5 sets
//   build/bench/spawn_bench 40 0                     from a small process

#include "support/process.h"
#include "support/process_setup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tessaline;
using Steady = std::chrono::steady_clock;

constexpr const char* kTool = "/bin/true";
constexpr std::size_t kPage = 4096;

double ms_since(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double cpu_ms(const rusage& usage) {
    auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Writes one byte into every page of `block`: the page faults and the processor time it took.
struct PassCost {
    long faults;
    double cpu;
};
PassCost touch(std::vector<char>& block) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    for (std::size_t at = 0; at < block.size(); at += kPage) {
        block[at] = static_cast<char>(block[at] + 1);
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    return {after.ru_minflt - before.ru_minflt, cpu_ms(after) - cpu_ms(before)};
}

void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Each start returns once the tool runs, with what waits for its end afterwards.
using Finish = std::function<void()>;

// Waits until the child's exec has closed its copy of `exec_seen`'s write end (close-on-exec):
// the program's image is in place and runs. Every way is timed to this point.
void await_exec(std::array<int, 2>& exec_seen) {
    ::close(exec_seen[1]);
    char byte = 0;
    while (::read(exec_seen[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(exec_seen[0]);
}

std::array<int, 2> exec_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(1);
    }
    return ends;
}

Finish start_posix_spawn() {
    std::array<int, 2> exec_seen = exec_pipe();
    std::array<char*, 2> argv{const_cast<char*>(kTool), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, kTool, nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    // posix_spawn returns once the exec has replaced the child's memory, a little before the
    // exec ends: timed to the same point as the others.
    await_exec(exec_seen);
    return [pid] { reap(pid); };
}

Finish start_fork_exec() {
    std::array<int, 2> exec_seen = exec_pipe();
    std::array<char*, 2> argv{const_cast<char*>(kTool), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(kTool, argv.data(), environ);
        ::_exit(127);
    }
    await_exec(exec_seen);
    return [pid] { reap(pid); };
}

Finish start_ours(bool die_with_parent) {
    SpawnOptions options;
    options.program = kTool;
    options.env = environment_snapshot();
    options.die_with_parent = die_with_parent;
    options.new_process_group = die_with_parent;
    auto child = spawn_process(options);
    if (!child) {
        std::fprintf(stderr, "%s\n", child.error().c_str());
        std::exit(1);
    }
    auto started = std::make_shared<ChildProcess>(std::move(*child));
    return [started] { (void)started->wait_until(SteadyInstant::max()); };
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One way's ratio to the floor over the sets: the median, the lowest and the highest.
void print_ratio(const char* name, const std::vector<double>& way,
                 const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (std::size_t set = 0; set < way.size(); ++set) {
        ratios.push_back(way[set] / floor[set]);
    }
    std::printf("%-34s %6.2f   (sets: %.2f to %.2f)\n", name, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
}

} // namespace

int main(int argc, char** argv) {
    prepare_process();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 400;
    const int sets = argc > 3 ? std::atoi(argv[3]) : 5;
    if (rounds < 1 || sets < 1) {
        std::fprintf(stderr, "usage: spawn_bench [ROUNDS [MIB [SETS]]]\n");
        return 2;
    }
    std::vector<char> block(mib << 20, 1); // written, so every page is ours and resident
    (void)touch(block);

    const PassCost baseline = touch(block);
    std::printf("%zu MiB resident, %d sets of %d rounds; a write to every page with no start "
                "before it: %ld faults, %.1f ms processor time\n\n",
                mib, sets, rounds, baseline.faults, baseline.cpu);
    std::printf("%-34s %10s %10s %14s %14s\n", "start of /bin/true", "median ms", "slowest ms",
                "faults after", "cpu ms after");

    struct Way {
        const char* name;
        std::function<Finish()> start;
        std::vector<double> times;   // every start, over all sets
        std::vector<double> medians; // one per set
        PassCost after{};
    };
    std::vector<Way> ways{
        {"posix_spawn", start_posix_spawn, {}, {}, {}},
        {"fork + exec", start_fork_exec, {}, {}, {}},
        {"spawn_process", [] { return start_ours(false); }, {}, {}, {}},
        {"spawn_process, die_with_parent", [] { return start_ours(true); }, {}, {}, {}},
    };
    for (int set = 0; set < sets; ++set) {
        for (Way& way : ways) {
            std::vector<double> times;
            for (int round = 0; round < rounds; ++round) {
                const auto start = Steady::now();
                const Finish finish = way.start();
                times.push_back(ms_since(start));
                finish();
                way.after = touch(block);
            }
            way.medians.push_back(median(times));
            way.times.insert(way.times.end(), times.begin(), times.end());
        }
    }
    for (const Way& way : ways) {
        std::printf("%-34s %10.2f %10.2f %14ld %14.1f\n", way.name, median(way.times),
                    *std::max_element(way.times.begin(), way.times.end()), way.after.faults,
                    way.after.cpu);
    }
    std::printf("\nto posix_spawn, median of %d sets' medians:\n", sets);
    print_ratio("spawn_process", ways[2].medians, ways[0].medians);
    print_ratio("spawn_process, die_with_parent", ways[3].medians, ways[0].medians);
    return 0;
}
