#include "support/process_setup.h"

#include "support/process.h"

#include <csignal>
#include <curl/curl.h>
#include <mutex>

namespace tessaline {

void prepare_process() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        environment_snapshot();
    });
}

} // namespace tessaline
