// A stand-in command-line tool whose behaviour is scripted by its arguments. Actions run in
// order; "--" ends the script (later arguments are payload, visible through --print-argv).
//
//   --out TEXT         write TEXT to stdout          --err TEXT      write TEXT to stderr
//   --out-bytes N      write N bytes to stdout, byte i being 'a' + i % 26
//   --print-argv       one line: JSON array of argv (argv[0] included)
//   --print-env        one line: JSON array of the environment entries
//   --print-cwd        one line: the working folder
//   --print-fds        one line: JSON object, open descriptor -> what it points at
//   --print-signals    one line: JSON object {"blocked": SigBlk, "ignored": SigIgn} (hex masks)
//   --print-pid        one line: "pid N"
//   --echo-stdin       copy stdin to stdout until stdin ends
//   --close-stdin      close descriptor 0
//   --ignore-term      ignore SIGTERM
//   --ignore-hup       ignore SIGHUP (children inherit that)
//   --stdout-to PATH   from here on, stdout appends to PATH (a FIFO, say)
//   --grandchild       fork a child that stays in our process group, keeps our streams open and
//                      sleeps for an hour; print "grandchild N"
//   --session-grandchild   the same, but the child leaves for a session of its own first and
//                      prints the line itself once it has
//   --sleep MS         sleep
//   --exit N           exit with code N at once
//   --on-signal SIG N  from here on, signal number SIG makes us exit with code N
//   --signal-group SIG send signal number SIG to our own process group (us included), as a
//                      tool's `kill 0` or its trap on exit does
//   --read PATH        read one byte of PATH (a file whose reads never answer holds us there)
// Without --exit the tool exits with 0. Writes go straight to the descriptors (no buffering),
// so a kill loses nothing already "printed".

#include "fake_io.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <string>
#include <string_view>
#include <unistd.h>

extern char** environ;

namespace {

using fake_io::write_all;

void print_line(const std::string& text) {
    write_all(1, text + "\n");
}

std::string json_line(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void sleep_ms(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void out_bytes(unsigned long long count) {
    std::string chunk;
    unsigned long long done = 0;
    while (done < count) {
        chunk.clear();
        for (int i = 0; i < 65536 && done < count; ++i, ++done) {
            chunk.push_back(static_cast<char>('a' + done % 26));
        }
        write_all(1, chunk);
    }
}

void print_fds() {
    nlohmann::json fds = nlohmann::json::object();
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        std::_Exit(71);
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) == ::dirfd(dir)) {
            continue;
        }
        char target[PATH_MAX] = {};
        ssize_t length = ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
        fds[name] = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
    }
    ::closedir(dir);
    print_line(json_line(fds));
}

void print_signals() {
    std::ifstream status("/proc/self/status");
    nlohmann::json masks = nlohmann::json::object();
    for (std::string line; std::getline(status, line);) {
        auto value = line.substr(line.find(':') + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (line.starts_with("SigBlk:")) {
            masks["blocked"] = value;
        } else if (line.starts_with("SigIgn:")) {
            masks["ignored"] = value;
        }
    }
    print_line(json_line(masks));
}

void echo_stdin() {
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        write_all(1, std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

void spawn_grandchild(bool own_session) {
    pid_t pid = ::fork();
    if (pid < 0) {
        std::_Exit(72);
    }
    if (pid == 0) {
        if (own_session) {
            if (::setsid() < 0) {
                std::_Exit(73);
            }
            print_line("grandchild " + std::to_string(::getpid()));
        }
        sleep_ms(3600L * 1000);
        std::_Exit(0);
    }
    if (!own_session) {
        print_line("grandchild " + std::to_string(pid));
    }
}

// The exit code per signal number that --on-signal set.
int exit_code_on[NSIG] = {};

void exit_on_signal(int signal) {
    ::_exit(exit_code_on[signal]);
}

void on_signal(int signal, int code) {
    exit_code_on[signal] = code;
    struct sigaction action {};
    action.sa_handler = exit_on_signal;
    ::sigaction(signal, &action, nullptr);
}

void read_one_byte(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    if (fd < 0 || ::read(fd, &byte, 1) < 0) {
        std::_Exit(75);
    }
    ::close(fd);
}

void stdout_to(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, 1) < 0) {
        std::_Exit(74);
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view action = argv[i];
        auto operand = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "scripted_cli: %s needs a value\n", argv[i]);
                std::_Exit(64);
            }
            return argv[++i];
        };
        if (action == "--") {
            break;
        } else if (action == "--out") {
            write_all(1, operand());
        } else if (action == "--err") {
            write_all(2, operand());
        } else if (action == "--out-bytes") {
            out_bytes(std::stoull(operand()));
        } else if (action == "--print-argv") {
            print_line(json_line(nlohmann::json(std::vector<std::string>(argv, argv + argc))));
        } else if (action == "--print-env") {
            nlohmann::json env = nlohmann::json::array();
            for (char** entry = environ; *entry != nullptr; ++entry) {
                env.push_back(*entry);
            }
            print_line(json_line(env));
        } else if (action == "--print-cwd") {
            char cwd[PATH_MAX] = {};
            print_line(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "");
        } else if (action == "--print-fds") {
            print_fds();
        } else if (action == "--print-signals") {
            print_signals();
        } else if (action == "--print-pid") {
            print_line("pid " + std::to_string(::getpid()));
        } else if (action == "--echo-stdin") {
            echo_stdin();
        } else if (action == "--close-stdin") {
            ::close(0);
        } else if (action == "--ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (action == "--ignore-hup") {
            std::signal(SIGHUP, SIG_IGN);
        } else if (action == "--stdout-to") {
            stdout_to(operand());
        } else if (action == "--grandchild") {
            spawn_grandchild(false);
        } else if (action == "--session-grandchild") {
            spawn_grandchild(true);
        } else if (action == "--sleep") {
            sleep_ms(std::stol(operand()));
        } else if (action == "--on-signal") {
            const int signal = std::stoi(operand());
            on_signal(signal, std::stoi(operand()));
        } else if (action == "--signal-group") {
            ::kill(0, std::stoi(operand()));
        } else if (action == "--read") {
            read_one_byte(operand());
        } else if (action == "--exit") {
            std::_Exit(std::stoi(operand()));
        } else {
            std::fprintf(stderr, "scripted_cli: unknown action %s\n", argv[i]);
            return 64;
        }
    }
    return 0;
}
