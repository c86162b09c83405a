// A stand-in for the Codex CLI's app-server: a native executable named "codex" that speaks
// line-delimited JSON-RPC on stdin/stdout from a script. The script is a JSON file named by the
// environment variable TESSALINE_FAKE_CODEX_SCRIPT:
//
//   {"record": PATH,      one JSON line appended per start: {"argv", "env", "cwd", "pid",
//                         "home_mode"} (home_mode: permission bits of $CODEX_HOME, or -1)
//    "stdin_log": PATH,   every line read from stdin, appended as read
//    "steps": [...]}      run in order; at the end the tool waits for stdin to close
//
// Steps (one member each):
//   {"await": METHOD}       read stdin lines until one has that "method"; remember its "id"
//                           (stdin ending first makes the tool exit 0)
//   {"answer": {...}}       write the object plus "id" = the id last awaited
//   {"send": VALUE}         write VALUE compactly, then a line feed
//   {"raw": TEXT}           write TEXT exactly
//   {"raw_hex": HEX}        write the bytes HEX spells (for output that is not UTF-8)
//   {"wait_file": PATH}     wait until PATH exists
//   {"write_home_file": N}  create the file N inside $CODEX_HOME (as the CLI's sign-in would)
//   {"sleep": MS}           sleep
//   {"hang": true}          sleep until killed
//   {"helper": PATH}        start a helper process that sleeps until killed, in our process
//                           group (as the CLI runs git); its pid is appended to PATH. Its input
//                           and output are /dev/null unless the step also holds
//                           "holds_output": true; then it keeps our output open while it lives.
//                           With "own_session": true it leaves for a session of its own first
//   {"read_file": PATH}     read one byte of PATH (a file whose reads never answer holds us)
//   {"exit": N}             exit with code N at once
// Writes go straight to the descriptors, so a kill loses nothing already written.

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

using Json = nlohmann::json;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fake codex: %s\n", what);
    std::_Exit(64);
}

void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            std::_Exit(70);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void append_line(const std::string& path, const std::string& line) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("cannot open a log file");
    }
    write_all(fd, line + "\n");
    ::close(fd);
}

std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void sleep_ms(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Reads stdin a line at a time, unbuffered beyond what it returns.
std::optional<std::string> read_line() {
    std::string line;
    char c = 0;
    for (;;) {
        ssize_t got = ::read(0, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return line.empty() ? std::nullopt : std::optional(line);
        }
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
}

std::string getenv_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void record_start(const std::string& path, int argc, char** argv) {
    Json env = Json::array();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        env.push_back(*entry);
    }
    char cwd[PATH_MAX] = {};
    struct stat home {};
    const std::string codex_home = getenv_or_empty("CODEX_HOME");
    const int home_mode = !codex_home.empty() && ::stat(codex_home.c_str(), &home) == 0
                              ? static_cast<int>(home.st_mode & 07777)
                              : -1;
    append_line(path, dump(Json{{"argv", std::vector<std::string>(argv, argv + argc)},
                                {"env", env},
                                {"cwd", ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ""},
                                {"pid", ::getpid()},
                                {"home_mode", home_mode}}));
}

} // namespace

int main(int argc, char** argv) {
    const std::string script_path = getenv_or_empty("TESSALINE_FAKE_CODEX_SCRIPT");
    if (script_path.empty()) {
        fail("TESSALINE_FAKE_CODEX_SCRIPT is not set");
    }
    std::ifstream file(script_path);
    std::stringstream text;
    text << file.rdbuf();
    const Json script = Json::parse(text.str(), nullptr, false);
    if (!script.is_object()) {
        fail("the script is not a JSON object");
    }
    if (script.contains("record")) {
        record_start(script["record"].get<std::string>(), argc, argv);
    }
    const std::string stdin_log = script.value("stdin_log", std::string());

    Json last_id = nullptr;
    for (const Json& step : script.value("steps", Json::array())) {
        if (step.contains("await")) {
            const std::string method = step["await"].get<std::string>();
            for (;;) {
                auto line = read_line();
                if (!line) {
                    return 0;
                }
                if (!stdin_log.empty()) {
                    append_line(stdin_log, *line);
                }
                Json message = Json::parse(*line, nullptr, false);
                if (message.is_object() && message.value("method", std::string()) == method) {
                    last_id = message.value("id", Json(nullptr));
                    break;
                }
            }
        } else if (step.contains("answer")) {
            Json answer = step["answer"];
            answer["id"] = last_id;
            write_all(1, dump(answer) + "\n");
        } else if (step.contains("send")) {
            write_all(1, dump(step["send"]) + "\n");
        } else if (step.contains("raw")) {
            write_all(1, step["raw"].get<std::string>());
        } else if (step.contains("raw_hex")) {
            const std::string hex = step["raw_hex"].get<std::string>();
            std::string bytes;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
                bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            }
            write_all(1, bytes);
        } else if (step.contains("wait_file")) {
            const std::string path = step["wait_file"].get<std::string>();
            while (::access(path.c_str(), F_OK) != 0) {
                sleep_ms(5);
            }
        } else if (step.contains("write_home_file")) {
            const std::string path =
                getenv_or_empty("CODEX_HOME") + "/" + step["write_home_file"].get<std::string>();
            append_line(path, "{}");
        } else if (step.contains("sleep")) {
            sleep_ms(step["sleep"].get<long>());
        } else if (step.contains("hang")) {
            for (;;) {
                sleep_ms(3600L * 1000);
            }
        } else if (step.contains("helper")) {
            const pid_t helper = ::fork();
            if (helper < 0) {
                fail("cannot start a helper");
            }
            if (helper == 0) {
                if (step.value("own_session", false) && ::setsid() < 0) {
                    std::_Exit(72);
                }
                if (!step.value("holds_output", false)) {
                    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
                    if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(null_fd, 1) < 0) {
                        std::_Exit(71);
                    }
                }
                for (;;) {
                    sleep_ms(3600L * 1000);
                }
            }
            append_line(step["helper"].get<std::string>(), std::to_string(helper));
        } else if (step.contains("read_file")) {
            const int fd =
                ::open(step["read_file"].get<std::string>().c_str(), O_RDONLY | O_CLOEXEC);
            char byte = 0;
            if (fd < 0 || ::read(fd, &byte, 1) < 0) {
                fail("cannot read the file");
            }
            ::close(fd);
        } else if (step.contains("exit")) {
            std::_Exit(step["exit"].get<int>());
        } else {
            fail("unknown step");
        }
    }
    // Like the real server: stay until our client closes our input.
    while (read_line()) {
    }
    return 0;
}
