// Measures what start-up spends on the providers' HTTP clients: the step that builds the provider
// services (both clients, the stores and the provider list), and an exchange over a new HTTPS
// connection to a loopback server, whose handshake checks the server against the trust store.
// Prints the median and the fastest of each, in wall time and in this thread's processor time
// (the exchange runs on the calling thread); the machines are shared, so compare runs made one
// after the other.
//
// The driver mode measures the headless driver from its start to its first reply (the set-up
// before its first served command), beside the same exchange with `head -n 1`, which answers
// the request line as soon as it has it: the cost of starting a process and of the pipes.
//
//   build/bench/http_client_bench [ROUNDS]                  default 30
//   build/bench/http_client_bench driver [ROUNDS [PROGRAM]] default 30, the driver built with it

#include "fixtures/dispatch_driver.h"
#include "fixtures/loopback_server.h"
#include "fixtures/temp_dir.h"
#include "platform/secret_store.h"
#include "shell/provider_services.h"
#include "support/process_setup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tessaline;
using Steady = std::chrono::steady_clock;

double thread_cpu_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall and processor time of one step.
struct Timer {
    Steady::time_point wall = Steady::now();
    double cpu = thread_cpu_ms();
};

struct Samples {
    std::vector<double> wall;
    std::vector<double> cpu;

    void add(const Timer& timer) {
        wall.push_back(
            std::chrono::duration<double, std::milli>(Steady::now() - timer.wall).count());
        cpu.push_back(thread_cpu_ms() - timer.cpu);
    }
};

void report(const char* what, Samples samples) {
    for (auto* values : {&samples.wall, &samples.cpu}) {
        std::sort(values->begin(), values->end());
    }
    std::printf("%-44s wall median %7.2f ms, fastest %7.2f   cpu median %7.2f ms, least %7.2f\n",
                what, samples.wall[samples.wall.size() / 2], samples.wall.front(),
                samples.cpu[samples.cpu.size() / 2], samples.cpu.front());
}

// From starting `program` to its answer to one request line.
void first_reply(const char* what, const std::filesystem::path& program,
                 const std::vector<std::string>& args, int rounds) {
    Samples samples;
    for (int round = 0; round < rounds; ++round) {
        testing::TempDir home;
        const auto env = testing::driver_environment(home.path());
        const Timer start;
        testing::DispatchDriver driver(env, program, args);
        driver.send(testing::request(1, "startup_enabled", "{}"));
        const std::string reply = driver.read_line();
        samples.add(start);
        if (reply.empty()) {
            std::fprintf(stderr, "%s gave no reply\n", what);
            std::exit(1);
        }
        driver.finish();
    }
    report(what, samples);
}

int driver_mode(int argc, char** argv) {
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const std::filesystem::path program = argc > 3 ? argv[3] : TESSALINE_DISPATCH_BIN;
    for (int pass = 0; pass < 2; ++pass) {
        first_reply("start to first reply: head -n 1 (reference)", "/usr/bin/head", {"-n", "1"},
                    rounds);
        first_reply("start to first reply: the driver", program, {}, rounds);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tessaline::prepare_process();
    if (argc > 1 && std::string(argv[1]) == "driver") {
        return driver_mode(argc, argv);
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    testing::TempDir cache;
    testing::LoopbackServer server(testing::LoopbackServer::Scheme::https);
    server.handle("GET", "/ping", testing::LoopbackServer::answer_json(200, "{}"));
    // The clients trust the server's own authority beside the system's roots and the built-in
    // list, as the test builds do.
    ::setenv("TESSALINE_EXTRA_CA_FILE", server.ca_certificate_file().c_str(), 1);

    Samples builds;
    Samples exchanges;
    for (int round = 0; round < rounds; ++round) {
        shell::ManagedStates states;
        const Timer build;
        const auto built = shell::manage_provider_services(
            states, {.cache_dir = cache.path(),
                     .secrets = std::make_shared<platform::MemorySecretStore>(),
                     .safe_storage = nullptr});
        builds.add(build);
        if (!built) {
            std::fprintf(stderr, "%s\n", built.error().c_str());
            return 1;
        }

        // A fresh client has no connection yet: this exchange makes one.
        HttpRequest request;
        request.url = server.url("/ping");
        const Timer exchange;
        const auto response = states.get<ProviderService>()->client.fetch_limited(
            request, 1024, [](const ResponseHead&) { return true; });
        exchanges.add(exchange);
        if (!response || response->head.status != 200) {
            std::fprintf(stderr, "the loopback exchange failed\n");
            return 1;
        }
    }
    report("provider services built (both clients)", builds);
    report("first exchange over a new HTTPS connection", exchanges);
    return 0;
}
