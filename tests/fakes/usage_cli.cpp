// A stand-in for a provider's usage command-line tool, installed by the tests under the tool's
// own name. Its arguments are the ones the program gives the real tool, so what it does is
// scripted by a JSON file named in FAKE_USAGE_CLI_SCENARIO:
//
//   "escape": true   each run first forks a helper that leaves for a session of its own
//                    (setsid), keeps our standard output open and sleeps for an hour; a log
//                    line {"escaped": pid, "output": what our standard output is} names it
//   "log": file      each run appends one line {"pid", "started_ms", "argv", "env", "cwd",
//                    "stdin"} to it (in conversation mode "stdin" is left out; see
//                    "input_log"); a one-answer run logs {"ended_ms", "pid"} when it is done
//   "commands": {    one-answer mode, keyed by the first argument:
//     NAME: {"out": TEXT, "out_bytes": N ('a's), "json_bytes": N (a JSON string N bytes long),
//            "background": true (fork a child that stays in our group without our streams;
//                              its pid is logged as "grandchild" in a second log line),
//            "close_and_sleep": MS (close stdout, then sleep), "sleep": MS, "exit": CODE,
//            "gate": file (before any output, wait for a shared lock on the file: a test that
//                          holds it exclusively holds every run there until it lets go)}}
//   "conversation": {   line mode: reads its input line by line
//     "input_log": file  every input byte is appended to it as received
//     "replies": [[LINE...], ...]  the raw lines written after the n-th input line
//     "close_input_after": N  close its input after reading the N-th line, before replying
//                        to it; unless it ends then, it sleeps for a minute
//     "exit_after": N    end after replying to the N-th input line (0: before reading any), by
//                        "end": {"exit": CODE} (the default: code 0), {"signal": SIG} (killed by
//                        it), or {"close_and_sleep": MS} (close stdout, then sleep)}

#include "fake_io.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

extern char** environ;

namespace {

using fake_io::write_all;

void sleep_ms(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void append(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

long long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

nlohmann::json run_record(int argc, char** argv) {
    nlohmann::json record;
    record["pid"] = ::getpid();
    record["started_ms"] = monotonic_ms();
    record["argv"] = std::vector<std::string>(argv, argv + argc);
    nlohmann::json env = nlohmann::json::array();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        env.push_back(*entry);
    }
    record["env"] = env;
    char cwd[PATH_MAX] = {};
    record["cwd"] = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    return record;
}

void escape_with_output(const std::string& log) {
    char output[PATH_MAX] = {};
    if (::readlink("/proc/self/fd/1", output, sizeof output - 1) < 0) {
        std::_Exit(71);
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        sleep_ms(3600L * 1000);
        std::_Exit(0);
    }
    append(log, nlohmann::json{{"escaped", pid}, {"output", output}}.dump() + "\n");
}

int one_answer(const nlohmann::json& scenario, const nlohmann::json& record, int argc,
               char** argv) {
    nlohmann::json logged = record;
    logged["stdin"] = read_all(0);
    append(scenario["log"], logged.dump() + "\n");
    const auto& command = scenario["commands"][argc > 1 ? argv[1] : ""];
    if (command.value("background", false)) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // Lets go of our streams, as a helper left running in the background would.
            for (int fd = 0; fd < 3; ++fd) {
                ::close(fd);
            }
            sleep_ms(3600L * 1000);
            std::_Exit(0);
        }
        append(scenario["log"], nlohmann::json{{"grandchild", pid}}.dump() + "\n");
    }
    if (command.contains("gate")) {
        const int gate = ::open(command["gate"].get<std::string>().c_str(), O_RDONLY | O_CLOEXEC);
        while (gate >= 0 && ::flock(gate, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    if (command.contains("out")) {
        write_all(1, command["out"].get<std::string>());
    }
    if (command.contains("out_bytes")) {
        write_all(1, std::string(command["out_bytes"].get<std::size_t>(), 'a'));
    }
    if (command.contains("json_bytes")) {
        write_all(1, "\"" + std::string(command["json_bytes"].get<std::size_t>() - 2, 'a') + "\"");
    }
    if (command.contains("close_and_sleep")) {
        ::close(1);
        sleep_ms(command["close_and_sleep"].get<long>());
    }
    if (command.contains("sleep")) {
        sleep_ms(command["sleep"].get<long>());
    }
    append(scenario["log"],
           nlohmann::json{{"ended_ms", monotonic_ms()}, {"pid", ::getpid()}}.dump() + "\n");
    return command.value("exit", 0);
}

// Ends a conversation as its script says: with an exit code, killed by a signal, or with the
// output closed while the tool runs on.
int end_conversation(const nlohmann::json& end) {
    if (end.contains("signal")) {
        const int signal = end["signal"].get<int>();
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    if (end.contains("close_and_sleep")) {
        ::close(1);
        sleep_ms(end["close_and_sleep"].get<long>());
    }
    return end.value("exit", 0);
}

int conversation(const nlohmann::json& scenario, const nlohmann::json& record) {
    append(scenario["log"], record.dump() + "\n");
    const auto& script = scenario["conversation"];
    const std::string input_log = script["input_log"];
    const nlohmann::json ending = script.value("end", nlohmann::json::object());
    if (script.value("exit_after", -1) == 0) {
        return end_conversation(ending);
    }
    std::string pending;
    std::size_t lines = 0;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return 0;
        }
        append(input_log, std::string(buffer, static_cast<std::size_t>(got)));
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            pending.erase(0, end + 1);
            const bool stops_listening =
                script.value("close_input_after", std::size_t{0}) == lines + 1;
            if (stops_listening) {
                ::close(0);
            }
            if (lines < script["replies"].size()) {
                for (const auto& line : script["replies"][lines]) {
                    write_all(1, line.get<std::string>() + "\n");
                }
            }
            ++lines;
            if (script.contains("exit_after") && lines >= script["exit_after"].get<std::size_t>()) {
                return end_conversation(ending);
            }
            if (stops_listening) {
                sleep_ms(60'000);
                return 0;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* path = std::getenv("FAKE_USAGE_CLI_SCENARIO");
    if (path == nullptr) {
        return 64;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto scenario = nlohmann::json::parse(text.str());
    const auto record = run_record(argc, argv);
    if (scenario.value("escape", false)) {
        escape_with_output(scenario["log"]);
    }
    if (scenario.contains("conversation")) {
        return conversation(scenario, record);
    }
    return one_answer(scenario, record, argc, argv);
}
