// A stand-in for the wallet's command-line reader. It appends its arguments (argv[0] left out)
// as one JSON array line to the file named by FAKE_KWALLET_QUERY_LOG, then prints
// FAKE_KWALLET_QUERY_OUT and a newline, as the real tool prints an entry, and exits with 0.
// Without FAKE_KWALLET_QUERY_OUT it prints nothing and exits with 1, as for a missing entry.

#include "fake_io.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (const char* log = std::getenv("FAKE_KWALLET_QUERY_LOG")) {
        nlohmann::json args = nlohmann::json::array();
        for (int i = 1; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        std::ofstream(log, std::ios::app) << args.dump() << '\n';
    }
    const char* out = std::getenv("FAKE_KWALLET_QUERY_OUT");
    if (out == nullptr) {
        return 1;
    }
    fake_io::write_all(1, std::string(out) + "\n");
    return 0;
}
