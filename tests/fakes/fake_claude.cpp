// A stand-in for the native Claude Code CLI during sign-in renewal. Driven by its environment:
//
//   FAKE_CLAUDE_RECORD    file to which one JSON line per event is appended: first
//                         {"event":"start", argv, env, cwd, pid, pgid, sid, tty, ctty}, later
//                         {"event":"ready"} once its terminal is in raw mode (scenarios that
//                         read it), {"event":"esc"} when ESC arrives on the terminal and
//                         {"event":"grandchild", pid} for a helper it leaves running
//   FAKE_CLAUDE_SCENARIO  renew     write a fresh sign-in, then wait for ESC and quit
//                         chatty    write 1 MiB to the terminal first, then as renew
//                         idle      never renew; wait for ESC and quit
//                         exit      quit at once, as a CLI that refuses its arguments
//                         hang      ignore ESC, hang-ups and SIGTERM, start a helper in the
//                                   same process group that does the same, never quit
//                         hang-escaping   the same, but the helper leaves for a session of
//                                   its own first (and records itself once it has)
//   FAKE_CLAUDE_TOKEN     the renewed access token (a default one otherwise)
//
// The sign-in is written where the real CLI keeps it: $CLAUDE_CONFIG_DIR, else ~/.claude.

#include "fake_io.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string env_or(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : fallback;
}

using fake_io::write_all;

void record(const nlohmann::json& event) {
    std::string path = env_or("FAKE_CLAUDE_RECORD", "");
    if (path.empty()) {
        return;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::_Exit(71);
    }
    write_all(fd, event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    ::close(fd);
}

void record_start(int argc, char** argv) {
    nlohmann::json event{{"event", "start"}};
    event["argv"] = nlohmann::json::array();
    for (int i = 0; i < argc; ++i) {
        event["argv"].push_back(argv[i]);
    }
    event["env"] = nlohmann::json::array();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        event["env"].push_back(*entry);
    }
    char cwd[4096] = {};
    event["cwd"] = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    event["pid"] = ::getpid();
    event["pgid"] = ::getpgid(0);
    event["sid"] = ::getsid(0);
    event["tty"] = {::isatty(0) == 1, ::isatty(1) == 1, ::isatty(2) == 1};
    event["ctty"] = ::tcgetsid(0) == ::getsid(0); // the terminal is our controlling terminal
    record(event);
}

void write_signin() {
    std::string dir = env_or("CLAUDE_CONFIG_DIR", env_or("HOME", "/nonexistent") + "/.claude");
    auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    nlohmann::json document{
        {"claudeAiOauth",
         {{"accessToken", env_or("FAKE_CLAUDE_TOKEN", "sk-ant-oat01-renewed-by-fake-cli")},
          {"refreshToken", "sk-ant-ort01-fake"},
          {"expiresAt", now_ms + 3'600'000},
          {"scopes", {"user:inference", "user:profile"}},
          {"subscriptionType", "max"}}}};
    ::mkdir(dir.c_str(), 0700);
    std::string temp = dir + "/.credentials.json.fake-tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::_Exit(72);
    }
    write_all(fd, document.dump());
    ::close(fd);
    if (::rename(temp.c_str(), (dir + "/.credentials.json").c_str()) != 0) {
        std::_Exit(73);
    }
}

// A full-screen program reads its terminal byte by byte, so that a lone ESC arrives at once.
void enter_raw_mode() {
    termios mode{};
    if (::tcgetattr(0, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(0, TCSANOW, &mode);
    }
    record({{"event", "ready"}});
}

void quit_on_escape() {
    for (;;) {
        char byte = 0;
        ssize_t got = ::read(0, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            std::_Exit(0); // hung up
        }
        if (byte == '\x1b') {
            record({{"event", "esc"}});
            std::_Exit(0);
        }
    }
}

[[noreturn]] void hang(bool escaping) {
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    pid_t helper = ::fork();
    if (helper == 0) {
        if (escaping) {
            ::setsid();
            record({{"event", "grandchild"}, {"pid", ::getpid()}});
        }
        for (;;) {
            ::pause();
        }
    }
    if (!escaping) {
        record({{"event", "grandchild"}, {"pid", helper}});
    }
    for (;;) {
        ::pause();
    }
}

} // namespace

int main(int argc, char** argv) {
    record_start(argc, argv);
    const std::string scenario = env_or("FAKE_CLAUDE_SCENARIO", "exit");
    if (scenario == "renew" || scenario == "chatty" || scenario == "idle") {
        enter_raw_mode();
    }
    if (scenario == "chatty") {
        const std::string line(1023, '#');
        for (int i = 0; i < 1024; ++i) {
            write_all(1, line + "\n");
        }
    }
    if (scenario == "renew" || scenario == "chatty") {
        write_signin();
        quit_on_escape();
    }
    if (scenario == "idle") {
        quit_on_escape();
    }
    if (scenario == "hang" || scenario == "hang-escaping") {
        hang(scenario == "hang-escaping");
    }
    return 0;
}
