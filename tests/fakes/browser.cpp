// A stand-in browser for the desktop's opener (xdg-open runs $BROWSER with the address).
//
//   FAKE_BROWSER_LOG   each address is appended to this file as one line; without it nothing
//                      is opened and the browser ends with exit code 1
//   FAKE_BROWSER_HOLD  when set, the browser stays open until this file exists (at most 60 s),
//                      as a browser running in the foreground does
//   FAKE_BROWSER_EXIT  the exit code once done (default 0)

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const char* log = std::getenv("FAKE_BROWSER_LOG");
    if (log == nullptr) {
        return 1;
    }
    {
        std::ofstream out(log, std::ios::app);
        out << (argc > 1 ? argv[1] : "") << '\n';
    }
    if (const char* hold = std::getenv("FAKE_BROWSER_HOLD")) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(hold) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const char* code = std::getenv("FAKE_BROWSER_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
