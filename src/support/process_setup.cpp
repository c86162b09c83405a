#include "support/process_setup.h"

#include "support/process.h"
#include "support/process_detail.h"

#include <csignal>
#include <curl/curl.h>
#include <malloc.h>
#include <mutex>

namespace tessaline {

namespace {

// glibc gives each thread a heap of its own and grows it a page at a time, with one mprotect
// call per step, each serialised with the other threads' page faults on the process's
// address-space lock: the history scan's reader threads made thousands of them on a restart
// (2,677 for a 1 GB set; 46 with the pad), and a restart took about a fifth longer. With this
// top pad a new heap starts with room for a scan's extracts. Room that is never touched is
// address space only; the cost is that up to the pad of freed memory stays with each heap
// instead of going back at once (a few MiB of peak memory in that scan).
constexpr int kHeapTopPad = 8 * 1024 * 1024;

} // namespace

void prepare_process() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        environment_snapshot();
        // Before any other tool's file is opened, and on the main thread (see
        // SpawnOptions::die_with_parent).
        process_detail::start_child_launcher();
#ifdef __GLIBC__
        ::mallopt(M_TOP_PAD, kHeapTopPad);
#endif
    });
}

void end_child_launchers() {
    process_detail::end_child_launchers();
}

} // namespace tessaline
