// A stand-in for "secret-tool lookup service NAME". It answers from a JSON file named by
// FAKE_SECRET_TOOL_ITEMS, an object from service name to what the lookup does:
//
//   {"out": TEXT}          write TEXT                 {"out_hex": HEX}   write these bytes
//   {"out_fill": N}        then write N bytes "a"     {"sleep_ms": MS}   then sleep
//   {"exit": N}            then exit with N (default 0)
//   {"signal": N}          then kill itself with signal N
//
// A service that is not in the file ends with exit code 1 and no output, as the real tool does
// for a missing item. Other arguments than "lookup service NAME" end with exit code 2. When
// FAKE_SECRET_TOOL_LOG is set, one line {"argv": [...], "pid": N} is appended to that file
// before anything else happens.

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void write_all(std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(1, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            std::_Exit(70);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

void sleep_ms(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (const char* log = std::getenv("FAKE_SECRET_TOOL_LOG")) {
        nlohmann::json line{{"argv", std::vector<std::string>(argv, argv + argc)},
                            {"pid", ::getpid()}};
        std::ofstream(log, std::ios::app) << line.dump() << "\n";
    }
    if (argc != 4 || std::string_view(argv[1]) != "lookup" ||
        std::string_view(argv[2]) != "service") {
        return 2;
    }
    const char* items_file = std::getenv("FAKE_SECRET_TOOL_ITEMS");
    if (items_file == nullptr) {
        return 1;
    }
    std::ifstream in(items_file);
    const auto items = nlohmann::json::parse(in, nullptr, false);
    if (!items.is_object() || !items.contains(argv[3])) {
        return 1;
    }
    const auto& item = items[argv[3]];
    if (item.contains("out")) {
        write_all(item["out"].get<std::string>());
    }
    if (item.contains("out_hex")) {
        write_all(from_hex(item["out_hex"].get<std::string>()));
    }
    if (item.contains("out_fill")) {
        std::string chunk(65536, 'a');
        for (auto left = item["out_fill"].get<std::size_t>(); left > 0;) {
            std::size_t now = left < chunk.size() ? left : chunk.size();
            write_all(std::string_view(chunk).substr(0, now));
            left -= now;
        }
    }
    if (item.contains("sleep_ms")) {
        sleep_ms(item["sleep_ms"].get<long>());
    }
    if (item.contains("signal")) {
        ::kill(::getpid(), item["signal"].get<int>());
    }
    return item.value("exit", 0);
}
