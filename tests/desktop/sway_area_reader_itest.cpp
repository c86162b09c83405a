// The reader of sway's outputs and bars: never waits on its caller's thread, a waybar file that
// never answers holds one reader, not one more per question, and waybar's files are read again
// only when they or the waybars running change.

#include "desktop/sway_work_area.h"

#include "fixtures/fake_proc.h"
#include "fixtures/hung_file.h"
#include "fixtures/temp_dir.h"
#include "support/unique_fd.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tessaline::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeProc;
using testing::HungFile;
using testing::TempDir;

// Every wait of these tests: far beyond what a loaded machine takes.
constexpr auto kPatience = 60s;

// A sway IPC socket answering as sway 1.7 does with one output, a top swaybar without a tray
// and a bottom one with it; without swaybars, no bar block (waybar's bars alone tell the tray).
class SwayStandIn {
public:
    explicit SwayStandIn(const fs::path& path, bool swaybars = true)
        : path_(path), swaybars_(swaybars) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0) {
            ADD_FAILURE() << "cannot listen on " << path;
        }
        server_ = std::thread([this] { serve(); });
    }

    // How many times it has been asked (connected to).
    int asked() const { return asked_; }

    ~SwayStandIn() {
        ::shutdown(listener_, SHUT_RDWR);
        server_.join();
        ::close(listener_);
    }

private:
    std::string answer(std::uint32_t type, const std::string& payload) const {
        switch (type) {
        case 3:
            return R"([{"name": "HEADLESS-1", "active": true, "current_workspace": "1",
                        "focused": true, "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}])";
        case 1:
            return R"([{"name": "1", "output": "HEADLESS-1",
                        "rect": {"x": 0, "y": 24, "width": 1920, "height": 1032}}])";
        case 6:
            if (payload.empty()) {
                return swaybars_ ? R"(["bar-0", "bar-1"])" : "[]";
            }
            return payload == "bar-0" ? R"({"position": "top", "tray_outputs": ["none"]})"
                                      : R"({"position": "bottom"})";
        default:
            return "[]";
        }
    }

    void serve() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                return;
            }
            ++asked_;
            char header[14];
            while (::recv(client, header, sizeof header, MSG_WAITALL) == sizeof header) {
                std::uint32_t length = 0;
                std::uint32_t type = 0;
                std::memcpy(&length, header + 6, 4);
                std::memcpy(&type, header + 10, 4);
                std::string payload(length, '\0');
                if (length > 0 && ::recv(client, payload.data(), length, MSG_WAITALL) !=
                                      static_cast<ssize_t>(length)) {
                    break;
                }
                const std::string body = answer(type, payload);
                const auto size = static_cast<std::uint32_t>(body.size());
                std::memcpy(header + 6, &size, 4);
                if (::send(client, header, sizeof header, MSG_NOSIGNAL) < 0 ||
                    ::send(client, body.data(), body.size(), MSG_NOSIGNAL) < 0) {
                    break;
                }
            }
            ::close(client);
        }
    }

    fs::path path_;
    bool swaybars_;
    std::atomic<int> asked_ = 0;
    int listener_ = -1;
    std::thread server_;
};

std::size_t thread_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Waits until `holds()` does; false when it does not within the patience.
template <class Condition> bool eventually(Condition holds) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Waits until this process has no more than `count` threads: the readers that were asking have
// ended. False when they have not within the patience.
bool threads_back_to(std::size_t count) {
    return eventually([count] { return thread_count() <= count; });
}

// Counts the reader's announcements and lets a test wait for the next.
struct Announcements {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;

    void announce() {
        std::lock_guard lock(mutex);
        ++count;
        arrived.notify_all();
    }

    bool wait_for_more_than(int seen) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, kPatience, [&] { return count > seen; });
    }

    // Waits until the reader's answer is one output whose tray shows at `edge`; false when it
    // is not within the patience.
    bool wait_for_tray_edge(const SwayAreaReader& reader, std::optional<ScreenEdge> edge) {
        for (;;) {
            int seen = 0;
            {
                std::lock_guard lock(mutex);
                seen = count;
            }
            const auto areas = reader.areas();
            if (areas && areas->size() == 1 && areas->front().tray_edge == edge) {
                return true;
            }
            if (!wait_for_more_than(seen)) {
                return false;
            }
        }
    }
};

// A waybar configuration of one bar with the tray at `edge`.
std::string tray_bar_at(const std::string& edge) {
    return R"({"position": ")" + edge + R"(", "modules-right": ["tray"]})";
}

TEST(SwayAreaReader, AStalledWaybarFileHoldsOneReaderAndNoCaller) {
    HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "no file that hangs: " << hung.unavailable();
    }
    TempDir run;
    const fs::path swaysock = run / "sway-ipc.sock";
    SwayStandIn sway(swaysock);
    FakeProc proc;
    using namespace std::string_literals;
    proc.add("100", "waybar", "waybar\0-c\0"s + hung.path().string() + '\0',
             "SWAYSOCK=" + swaysock.string() + '\0');

    const std::size_t before = thread_count();
    Announcements told;
    SwayAreaReader reader({.swaysock = swaysock.string(),
                           .waybars = {.proc = proc.path(), .swaysock = swaysock.string()}},
                          [&told] { told.announce(); });

    // sway's answer comes while waybar's file holds its reader: swaybar's bars tell the tray's
    // edge (waybar's, unread, are not known, so the edges stay as sway's rectangle has them).
    ASSERT_TRUE(told.wait_for_more_than(0)) << "the reader never told sway's answer";
    ASSERT_TRUE(hung.read_held_within(kPatience)) << "the reader never reached waybar's file";
    auto areas = reader.areas();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), 1u);
    EXPECT_EQ(areas->front().work_area, (Rect{0, 24, 1920, 1056}));

    // Twenty questions, as twenty clicks ask: each answered at once with what is known, on a
    // thread that is not held.
    for (int click = 0; click < 20; ++click) {
        auto asked = std::async(std::launch::async, [&reader] {
            reader.refresh();
            return reader.areas();
        });
        ASSERT_EQ(asked.wait_for(kPatience), std::future_status::ready)
            << "question " << click << " waited on the reader";
        EXPECT_EQ(asked.get(), areas);
    }

    // The readers that asked sway end; the one held on the file stays, alone.
    threads_back_to(before + 1);
    EXPECT_EQ(thread_count(), before + 1) << "threads before the reader: " << before
                                          << ", after twenty questions: " << thread_count();
    hung.release(); // the held reader gets its error and ends
}

// A sway without bar blocks, its socket in a folder of the test's, and a /proc for the waybars
// that draw on it.
struct WaybarsOnSway {
    TempDir run;
    fs::path swaysock = run / "sway-ipc.sock";
    SwayStandIn sway{swaysock, /*swaybars=*/false};
    FakeProc proc;
    // The environment of a waybar on this sway.
    std::string ours = "SWAYSOCK=" + swaysock.string() + '\0';

    std::unique_ptr<SwayAreaReader> reader(Announcements& told) const {
        return std::make_unique<SwayAreaReader>(
            SwayAreaReader::Sources{
                .swaysock = swaysock.string(),
                .waybars = {.proc = proc.path(), .swaysock = swaysock.string()}},
            [&told] { told.announce(); });
    }
};

TEST(SwayAreaReader, ReadsWaybarsFileAgainOnlyWhenItOrTheWaybarsChange) {
    using namespace std::string_literals;
    WaybarsOnSway on;
    auto& [run, swaysock, sway, proc, ours] = on;
    const fs::path bars = run.write("bars.json", tray_bar_at("bottom"));
    proc.add("100", "waybar", "waybar\0-c\0bars.json\0"s, ours, run.path());

    const std::size_t before = thread_count();
    Announcements told;
    const auto reader = on.reader(told);
    ASSERT_TRUE(told.wait_for_tray_edge(*reader, ScreenEdge::Bottom))
        << "waybar's file was not read";
    ASSERT_TRUE(threads_back_to(before)) << "the first reader did not end";

    // Questions with nothing changed ask sway, and do not open waybar's file again.
    const UniqueFd opened(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(::inotify_add_watch(opened.get(), bars.c_str(), IN_OPEN), 0);
    for (int question = 0; question < 5; ++question) {
        reader->refresh();
        ASSERT_TRUE(threads_back_to(before))
            << "the reader of question " << question << " did not end";
    }
    alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
    EXPECT_LT(::read(opened.get(), event, sizeof event), 0)
        << "waybar's file was opened again with nothing changed";

    // Saved as editors save it, under another name renamed over it: the next question reads it.
    run.write("bars.json.new", tray_bar_at("top"));
    fs::rename(run / "bars.json.new", bars);
    reader->refresh();
    EXPECT_TRUE(told.wait_for_tray_edge(*reader, ScreenEdge::Top))
        << "the file rewritten was not read again";

    // waybar started again with another file: the next question reads that one.
    run.write("left.json", tray_bar_at("left"));
    fs::remove_all(proc.path() / "100");
    proc.add("101", "waybar", "waybar\0-c\0left.json\0"s, ours, run.path());
    reader->refresh();
    EXPECT_TRUE(told.wait_for_tray_edge(*reader, ScreenEdge::Left))
        << "the file of the waybar started again was not read";
}

TEST(SwayAreaReader, AChangeSeenWhileAReadingIsHeldIsReadOnceItIsDone) {
    using namespace std::string_literals;
    HungFile hung;
    if (!hung.unavailable().empty()) {
        GTEST_SKIP() << "no file that hangs: " << hung.unavailable();
    }
    WaybarsOnSway on;
    auto& [run, swaysock, sway, proc, ours] = on;
    proc.add("100", "waybar", "waybar\0-c\0"s + hung.path().string() + '\0', ours);

    const std::size_t before = thread_count();
    Announcements told;
    const auto reader = on.reader(told);
    ASSERT_TRUE(hung.read_held_within(kPatience)) << "the reader never reached waybar's file";

    // waybar started again with a file that answers, seen by a question while the reading is
    // held: no second reading starts, and the bars stay unknown.
    run.write("bars.json", tray_bar_at("top"));
    fs::remove_all(proc.path() / "100");
    proc.add("101", "waybar", "waybar\0-c\0bars.json\0"s, ours, run.path());
    reader->refresh();
    ASSERT_TRUE(threads_back_to(before + 1)) << "a second reader stays besides the held one";
    ASSERT_TRUE(told.wait_for_tray_edge(*reader, std::nullopt));

    // Once the held reading ends, the change is read without another question.
    hung.release();
    EXPECT_TRUE(told.wait_for_tray_edge(*reader, ScreenEdge::Top))
        << "the waybar seen while the reading was held was not read once it was done";
}

// Reading the environment of a waybar held in the kernel waits with it: that holds one reader,
// and sway is still asked at each question. The environment here is a FIFO, which holds its
// reader as such a process's would until the test writes it.
TEST(SwayAreaReader, AWaybarHeldInTheKernelHoldsOneReaderAndSwayIsStillAsked) {
    using namespace std::string_literals;
    WaybarsOnSway on;
    auto& [run, swaysock, sway, proc, ours] = on;
    run.write("bars.json", tray_bar_at("top"));
    proc.add("100", "waybar", "waybar\0-c\0bars.json\0"s, ours, run.path());
    const fs::path environment = proc.path() / "100/environ";
    fs::remove(environment);
    ASSERT_EQ(::mkfifo(environment.c_str(), 0600), 0);

    const std::size_t before = thread_count();
    Announcements told;
    const auto reader = on.reader(told);
    // A writer opens only while the reader waits at the FIFO; it then waits for what is written.
    UniqueFd writer;
    ASSERT_TRUE(eventually([&] {
        writer = UniqueFd(::open(environment.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        return writer.valid();
    })) << "the reader never read the waybar's environment";

    for (int question = 0; question < 3; ++question) {
        const int asked = sway.asked();
        reader->refresh();
        EXPECT_TRUE(eventually([&] { return sway.asked() > asked; }))
            << "sway was not asked at question " << question << " while a waybar held a reader";
    }
    EXPECT_TRUE(threads_back_to(before + 1)) << "more than the held reader stays";

    // The waybar answers: its bars are read, and the questions asked meanwhile look again.
    run.write("environ", ours);
    fs::rename(run / "environ", environment);
    ASSERT_EQ(::write(writer.get(), ours.data(), ours.size()), static_cast<ssize_t>(ours.size()));
    writer.reset();
    EXPECT_TRUE(told.wait_for_tray_edge(*reader, ScreenEdge::Top))
        << "the waybar's bars were not read once it answered";
    EXPECT_TRUE(threads_back_to(before)) << "the reader did not end";
}

} // namespace
} // namespace tessaline::platform::linux_desktop
