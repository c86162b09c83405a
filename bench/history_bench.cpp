// Measures the usage-history scan on generated logs (see run_history_bench): wall time and peak
// memory of a scan with an empty extract folder, with the extract files of an earlier process,
// and from the memory cache, beside a plain read of the same files through a 64 KiB buffer.
// With --expected it also checks every day's totals against the generator's ground truth.
// The stored mode reads every file of an extract folder with the reader a scan uses (the
// writer's own form read directly) and with the general document reader (simdjson's DOM), in
// processor time per pass. The floor mode times the file system calls that every restart from
// the extract files makes, as the least a restart can take.

#include "history/log_records.h"
#include "history/service.h"
#include "history/stored_extract.h"
#include "support/json.h"
#include "support/process_setup.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using tessaline::CoreProvider;

// Linux gives ru_maxrss in KiB, so dividing by 1024 gives MiB. It is the high-water mark of the
// whole process and does not fall again, so a later report also carries the peak of the phases
// before it.
double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// User and system time of the process so far: on a shared machine they tell work from waiting,
// and the system part shows what file and memory calls cost.
struct CpuTime {
    double user = 0.0;
    double system = 0.0;

    // The later reading goes on the left: the callers subtract the reading taken before the work
    // from the one taken after it.
    CpuTime operator-(const CpuTime& earlier) const {
        return {user - earlier.user, system - earlier.system};
    }
};

// RUSAGE_SELF adds up all threads of the process, so with several threads the processor time of a
// step can exceed its wall time.
CpuTime cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval splits the time into seconds and microseconds: 2 s and 500000 us become 2.5.
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least processor time of `passes` runs of `pass`.
template <class Pass> double best_cpu_seconds(int passes, Pass&& pass) {
    // Only a placeholder, which the first pass replaces. With `passes` below 1 nothing would run
    // and 0.0 would come back, so the callers' pass counts are raised to at least 1 in main.
    double best = 0.0;
    for (int i = 0; i < passes; ++i) {
        const CpuTime cpu = cpu_seconds();
        pass();
        const CpuTime took = cpu_seconds() - cpu;
        // The first pass is taken unconditionally, since no real time could be below the initial
        // 0.0. User and system time are judged by their sum.
        if (i == 0 || took.user + took.system < best) {
            best = took.user + took.system;
        }
    }
    return best;
}

// The system time in brackets is a part of the processor time before it, not an addition to it.
// The peak is read at the moment of printing, so it covers everything the process has done until
// then.
void report(const std::string& label, double seconds, CpuTime cpu, const std::string& extra = "") {
    std::printf("%-36s %7.3f s wall %7.3f s cpu (%5.3f system)   peak %6.1f MiB%s\n", label.c_str(),
                seconds, cpu.user + cpu.system, cpu.system, peak_mib(), extra.c_str());
    // Output to a pipe or file is buffered in blocks; the flush makes each result visible before
    // the next long phase starts.
    std::fflush(stdout);
}

// Goes by the end of the name alone. path.extension() would give just ".zst" for "a.jsonl.zst", so
// the whole name is tested instead.
bool is_log(const std::filesystem::path& path) {
    const std::string& name = path.native();
    return name.ends_with(".jsonl") || name.ends_with(".jsonl.zst");
}

// Reads a whole file through `buffer`: the bytes read, or none when it cannot be opened.
std::optional<std::uint64_t> read_through(const std::filesystem::path& path,
                                          std::vector<char>& buffer) {
    // The caller can tell a file that did not open (none) from an empty one (0 bytes).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::uint64_t bytes = 0;
    ssize_t got = 0;
    // The buffer must not be empty, or the first read would return 0 and look like the end of the
    // file. Each round overwrites the last one's bytes, because only their number is wanted.
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
        bytes += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return bytes;
}

// Walks and reads on the calling thread, one file at a time through one buffer. Compressed logs
// are counted at their stored size, as nothing is decompressed.
int plain_read(const std::vector<std::filesystem::path>& roots) {
    const auto start = std::chrono::steady_clock::now();
    const CpuTime cpu = cpu_seconds();
    std::vector<char> buffer(64 * 1024);
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    for (const auto& root : roots) {
        std::error_code error;
        // The overload with an error code reports a missing root as "not a directory" instead of
        // throwing, so a root that does not exist is skipped.
        if (!std::filesystem::is_directory(root, error)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
            if (!entry.is_regular_file() || !is_log(entry.path())) {
                continue;
            }
            // A file that cannot be opened adds to neither the file count nor the bytes.
            if (const auto got = read_through(entry.path(), buffer)) {
                ++files;
                bytes += *got;
            }
        }
    }
    // The walk through the folders lies inside the measured time. The shift by 20 gives whole MiB,
    // rounded down: 3500000 bytes print as 3.
    report("plain 64 KiB read", seconds_since(start), cpu_seconds() - cpu,
           "   (" + std::to_string(files) + " files, " + std::to_string(bytes >> 20) + " MiB)");
    return 0;
}

// What a restart from the extract files cannot avoid, whatever it does with their text: a
// status of every log (to know whether its extract still matches it) and one read of every
// extract file, shared out over `threads` threads, with no parsing and no records.
int restart_floor(const std::filesystem::path& extract_folder,
                  const std::vector<std::filesystem::path>& roots, unsigned threads) {
    // The clocks start before the folders are listed, so the walks on the calling thread count
    // towards the floor as well as the shared work.
    const auto start = std::chrono::steady_clock::now();
    const CpuTime cpu = cpu_seconds();
    std::vector<std::filesystem::path> logs;
    std::vector<std::filesystem::path> extracts;
    std::error_code error;
    for (const auto& root : roots) {
        if (!std::filesystem::is_directory(root, error)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
            // Only the name is tested here; the status calls come later, in the threads.
            if (is_log(entry.path())) {
                logs.push_back(entry.path());
            }
        }
    }
    // Takes every direct entry of the folder, whatever its name, and does not go into subfolders.
    // A folder that cannot be opened yields no entries.
    for (const auto& entry : std::filesystem::directory_iterator(extract_folder, error)) {
        extracts.push_back(entry.path());
    }
    // The counters hand out the work: each thread takes the next free index until it is past the
    // end. With 3 logs and 2 threads, the indexes 0, 1 and 2 go out once each, and 3 and 4 end the
    // two loops. The lists no longer change by then, so the threads read them without a lock.
    std::atomic<std::size_t> next_log{0};
    std::atomic<std::size_t> next_extract{0};
    std::atomic<std::uint64_t> bytes{0};
    const auto work = [&] {
        // One per thread, because the calls write into it. Its contents are not used; only the
        // cost of the call matters.
        struct stat info {};
        for (std::size_t i = next_log++; i < logs.size(); i = next_log++) {
            ::lstat(logs[i].c_str(), &info);
        }
        // Each thread needs a buffer of its own, since read_through writes into it.
        std::vector<char> buffer(1U << 20);
        // A thread moves on to the extract files as soon as no log is left to take, without
        // waiting for the status calls still running in other threads.
        for (std::size_t i = next_extract++; i < extracts.size(); i = next_extract++) {
            bytes += read_through(extracts[i], buffer).value_or(0);
        }
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread does a share too: 4 threads mean 3 helpers, and 1
    // means none. A count of 0 is treated as 1.
    for (unsigned i = 1; i < std::max(1U, threads); ++i) {
        helpers.emplace_back(work);
    }
    work();
    // The helpers use the lists, counters and byte total of this function by reference, so they
    // must end before the report reads the total and before the function returns.
    for (auto& helper : helpers) {
        helper.join();
    }
    report("restart floor (" + std::to_string(std::max(1U, threads)) + " threads)",
           seconds_since(start), cpu_seconds() - cpu,
           "   (" + std::to_string(logs.size()) + " logs, " + std::to_string(extracts.size()) +
               " extract files, " + std::to_string(bytes.load() >> 20) + " MiB)");
    return 0;
}

// Compares one reply with the generator's per-day truth for the dates of the window.
bool check_expected(const nlohmann::json& reply, const nlohmann::json& expected_days,
                    const std::string& label) {
    bool ok = true;
    std::uint64_t records = 0;
    // Prints the heading before the first difference only, then carries on, so that one run lists
    // all differences. `ok` therefore also tells whether the heading is out already.
    auto fail = [&](const std::string& what) {
        if (ok) {
            std::printf("  %s: MISMATCH\n", label.c_str());
        }
        std::printf("    %s\n", what.c_str());
        ok = false;
    };
    for (const auto& day : reply["days"]) {
        const std::string date = day["date"];
        const auto found = expected_days.find(date);
        // Stands in for a date the generator has no entry for, so usage the reply shows on such a
        // day is a mismatch. Dates known to the generator but absent from the reply are not looked
        // at.
        const nlohmann::json empty = {{"input", 0},       {"cached_input", 0},
                                      {"cache_write", 0}, {"output", 0},
                                      {"total", 0},       {"records", 0},
                                      {"cost_usd", 0.0},  {"unpriced", nlohmann::json::object()}};
        // Refers to one of the two without copying. An entry of the expected file must have every
        // key read below: operator[] on a const JSON object does not cope with a missing one.
        const nlohmann::json& want = found == expected_days.end() ? empty : *found;
        // Summed over the days of the reply, to be held against its overall recordCount after the
        // loop.
        records += want["records"].get<std::uint64_t>();
        // The two documents name the same totals differently: the reply's key is on the left, the
        // generator's on the right.
        const std::pair<const char*, const char*> pairs[] = {{"inputTokens", "input"},
                                                             {"cachedInputTokens", "cached_input"},
                                                             {"cacheWriteTokens", "cache_write"},
                                                             {"outputTokens", "output"},
                                                             {"totalTokens", "total"}};
        for (const auto& [ours, theirs] : pairs) {
            if (day[ours].get<std::uint64_t>() != want[theirs].get<std::uint64_t>()) {
                fail(date + " " + ours + " " + day[ours].dump() + " != " + want[theirs].dump());
            }
        }
        const nlohmann::json unpriced = want["unpriced"];
        // The reply may leave the field out; that counts as an empty object, so it equals a day on
        // which the generator has no unpriced models.
        const nlohmann::json ours_unpriced =
            day.contains("unpricedModels") ? day["unpricedModels"] : nlohmann::json::object();
        if (ours_unpriced != unpriced) {
            fail(date + " unpricedModels " + ours_unpriced.dump() + " != " + unpriced.dump());
        }
        const double want_cost = want["cost_usd"].get<double>();
        if (!day["estimatedCostUsd"].is_null()) {
            const double cost = day["estimatedCostUsd"].get<double>();
            // Sums of floating-point prices can differ in their last digits, so a small difference
            // passes. The margin is relative above 1 and fixed below: an expected 250 allows
            // 2.5e-7, an expected 0.02 allows 1e-9.
            if (std::fabs(cost - want_cost) > 1e-9 * std::max(1.0, std::fabs(want_cost))) {
                fail(date + " cost " + day["estimatedCostUsd"].dump() +
                     " != " + want["cost_usd"].dump());
            }
        } else if (want_cost != 0.0) {
            // A null cost is accepted only for a day whose expected cost is exactly zero.
            fail(date + " cost null, expected " + want["cost_usd"].dump());
        }
    }
    if (reply["recordCount"].get<std::uint64_t>() != records) {
        fail("recordCount " + reply["recordCount"].dump() + " != " + std::to_string(records));
    }
    if (ok) {
        // The partial flag is shown for the reader and does not affect the result.
        std::printf("  %s: totals equal the expected ones (%llu records, partial %s)\n",
                    label.c_str(), static_cast<unsigned long long>(records),
                    reply["partial"].get<bool>() ? "true" : "false");
    }
    return ok;
}

// The scan time differs between two scans of the same logs, so it is removed before replies are
// compared or saved. Parsing and writing again also puts the keys of both into the same order.
std::string without_scan_time(std::string reply) {
    auto value = nlohmann::json::parse(reply);
    value.erase("scannedAt");
    return value.dump();
}

// Runs the first scan through the service, then either ends the service or repeats the scan from
// memory, and last saves and checks the replies. Returns 2 for an unknown argument, and 1 when a
// read fails or a comparison differs.
int scan(int argc, char** argv) {
    std::string label = "scan";
    std::filesystem::path claude;
    std::filesystem::path codex;
    std::filesystem::path expected_path;
    std::filesystem::path replies_path;
    std::uint32_t days = 365;
    unsigned threads = tessaline::default_extract_threads();
    bool memory_pass = false;
    bool together = false;
    int repeat = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves `i` onto it, so the loop does not read the value as a
        // flag. A flag at the very end gets an empty string.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--label") {
            label = value();
        } else if (arg == "--claude") {
            claude = value();
        } else if (arg == "--codex") {
            codex = value();
        } else if (arg == "--expected") {
            expected_path = value();
        } else if (arg == "--replies") {
            replies_path = value();
        } else if (arg == "--days") {
            days = static_cast<std::uint32_t>(std::stoul(value()));
        } else if (arg == "--threads") {
            threads = static_cast<unsigned>(std::stoul(value()));
        } else if (arg == "--repeat") {
            // At least one pass, so that the memory pass always fills `best`, `best_cpu` and
            // `second`. Without --memory-pass the number has no effect.
            repeat = std::max(1, std::stoi(value()));
        } else if (arg == "--memory-pass") {
            memory_pass = true;
        } else if (arg == "--together") {
            together = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    tessaline::ScanOptions options;
    options.extract_threads = threads;
    auto folders = [claude, codex](CoreProvider provider, std::optional<std::string_view>)
        -> std::expected<std::filesystem::path, std::string> {
        return provider == CoreProvider::Claude ? claude : codex;
    };
    // Held by pointer so that the service can be ended at a chosen point below, inside the
    // measured time, and not only when this function returns.
    auto owned_service = std::make_unique<tessaline::HistoryService>(
        tessaline::history_extract_folder(), folders, tessaline::system_clock(), options);
    // Valid until the reset below. The memory pass is the one later user, and the reset happens
    // only when there is no such pass.
    tessaline::HistoryService& service = *owned_service;
    std::vector<std::pair<CoreProvider, std::string>> replies;
    // Taken after the service is built, so its construction is not part of the scan's time.
    const auto start = std::chrono::steady_clock::now();
    const CpuTime cpu = cpu_seconds();
    // One after the other, or both at once as the page asks for them.
    constexpr CoreProvider kProviders[2] = {CoreProvider::Claude, CoreProvider::Codex};
    std::expected<std::string, std::string> read[2];
    // Each call writes only its own element of `read`, so two threads can run it at once without a
    // lock.
    const auto read_one = [&](std::size_t i) {
        read[i] = tessaline::read_usage_history(service, kProviders[i], std::nullopt, days, {});
    };
    if (together) {
        std::thread codex_read(read_one, 1);
        read_one(0);
        codex_read.join();
    } else {
        read_one(0);
        read_one(1);
    }
    // Goes through the results in the order of kProviders. The replies keep that order, and the
    // memory pass relies on it when it compares by index.
    for (std::size_t i = 0; i < 2; ++i) {
        if (!read[i]) {
            std::fprintf(stderr, "read_usage_history failed: %s\n", read[i].error().c_str());
            return 1;
        }
        replies.emplace_back(kProviders[i], std::move(*read[i]));
    }
    report(label + " (" + std::to_string(threads) +
               (together ? " threads at most, shared)" : " threads)"),
           seconds_since(start), cpu_seconds() - cpu);
    if (!memory_pass) {
        // Threaded scans write the extract files after their replies; the service's end waits.
        owned_service.reset();
        // Counted from the same start as the line before, so this is the total including the scan,
        // not the writing alone.
        report(label + ", extract files written", seconds_since(start), cpu_seconds() - cpu);
    }

    // A difference sets this to 1 but stops nothing: the remaining comparisons still run and the
    // replies are still saved.
    int status = 0;
    if (memory_pass) {
        // The result cache would answer a repeat at once; scan again to measure the extracts
        // kept in memory. With --repeat, the best of several passes.
        std::vector<std::string> second;
        double best = 0.0;
        CpuTime best_cpu;
        for (int pass = 0; pass < repeat; ++pass) {
            // Keeps only the replies of the latest pass, which are the ones compared below. The
            // clearing comes before the clocks start.
            second.clear();
            const auto again = std::chrono::steady_clock::now();
            const CpuTime pass_cpu = cpu_seconds();
            for (const CoreProvider provider : {CoreProvider::Claude, CoreProvider::Codex}) {
                const auto folder = provider == CoreProvider::Claude ? claude : codex;
                // Writing the result out as text is part of the measured pass.
                second.push_back(tessaline::serialize_usage_history(tessaline::scan_usage_history(
                    provider, folder, days, service.extracts(), service.clock(), options)));
            }
            const double took = seconds_since(again);
            // The best pass is chosen by wall time, and the processor time shown is that of the
            // same pass, which need not be the lowest of all.
            if (pass == 0 || took < best) {
                best = took;
                best_cpu = cpu_seconds() - pass_cpu;
            }
        }
        report("warm from memory" + std::string(repeat > 1 ? " (best)" : ""), best, best_cpu);
        for (std::size_t i = 0; i < second.size(); ++i) {
            // Index 0 is Claude and 1 is Codex on both sides. A scan from memory must give the
            // same reply as the first one, apart from its time.
            if (without_scan_time(second[i]) != without_scan_time(replies[i].second)) {
                std::printf("  memory pass reply differs\n");
                status = 1;
            }
        }
    }
    // Writes one line per provider, Claude first. Without the scan time, the files of two runs
    // over the same logs can be compared directly.
    if (!replies_path.empty()) {
        std::ofstream out(replies_path);
        for (const auto& [provider, reply] : replies) {
            out << without_scan_time(reply) << "\n";
        }
    }
    if (!expected_path.empty()) {
        std::ifstream in(expected_path);
        const auto expected = nlohmann::json::parse(in);
        for (const auto& [provider, reply] : replies) {
            const char* kind = provider == CoreProvider::Claude ? "claude" : "codex";
            // The expected file holds its days under by_kind, then the provider's name, then the
            // date.
            if (!check_expected(nlohmann::json::parse(reply), expected["by_kind"][kind],
                                std::string(kind) + " " + std::to_string(days) + " days")) {
                status = 1;
            }
        }
    }
    return status;
}

// The logs' bytes held in memory, read by the line reader alone on one thread: the processor
// time of the extraction without file or cache work, best of several passes.
int extract(const std::filesystem::path& claude_root, const std::filesystem::path& codex_root,
            int passes) {
    class Bytes final : public tessaline::ByteStream {
    public:
        // Keeps a reference, so the text must outlive the stream. Here the texts stay in `logs`
        // for all passes.
        explicit Bytes(const std::string& text) : text_(text) {}
        // Hands out the next piece, as much as fits, and 0 once the text is used up. A text of 10
        // bytes read into room for 4 gives 4, 4, 2 and then 0.
        std::expected<std::size_t, std::string> read(std::span<char> into) override {
            const std::size_t n = std::min(into.size(), text_.size() - given_);
            std::copy_n(text_.data() + given_, n, into.data());
            given_ += n;
            return n;
        }

    private:
        const std::string& text_;
        std::size_t given_ = 0;
    };
    std::vector<std::pair<bool, std::string>> logs;
    std::uint64_t bytes = 0;
    // The flag beside each root is stored with every log and later tells extract_usage_records
    // which of the two kinds it is reading.
    for (const auto& [codex, root] : {std::pair{false, claude_root}, std::pair{true, codex_root}}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            // Compressed logs are left out, unlike in is_log: the extension of "a.jsonl.zst" is
            // ".zst". The bytes are handed on as they are, with no decompression.
            if (entry.is_regular_file() && entry.path().extension() == ".jsonl") {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream read;
                read << in.rdbuf();
                logs.emplace_back(codex, std::move(read).str());
                bytes += logs.back().second.size();
            }
        }
    }
    std::printf("%zu logs, %.1f MiB in memory\n", logs.size(),
                static_cast<double>(bytes) / 1048576);
    // Taken once, so that every pass works with the same time and does the same work.
    const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    tessaline::LogReadWorkspace workspace;
    std::size_t records = 0;
    const double best = best_cpu_seconds(passes, [&] {
        // Starts again in each pass, so the number printed is that of one pass and not the sum of
        // all.
        records = 0;
        for (const auto& [codex, text] : logs) {
            // A stream cannot be rewound, so each log gets a new one in every pass.
            Bytes stream(text);
            records +=
                tessaline::extract_usage_records(codex, stream, now_ms, workspace).records.size();
        }
    });
    std::printf("%-36s %7.3f s cpu (best of %d)   %zu records\n", "records from the logs", best,
                passes, records);
    return 0;
}

// The log metadata a cache file was written for, as its own text says (the readers refuse a
// file for another size, time or zone).
struct StoredFor {
    std::uint64_t len = 0;
    tessaline::FileTime modified;
    std::int32_t zone = 0;
};

// Searches the text instead of parsing it: it takes the first place where the quoted name is
// directly followed by a colon. Gives none when one of the three values is missing or `modified`
// is too short to split.
std::optional<StoredFor> stored_for(const std::string& text) {
    const auto value = [&](const std::string& name) -> std::optional<std::string> {
        const auto at = text.find("\"" + name + "\":");
        if (at == std::string::npos) {
            return std::nullopt;
        }
        // The 3 stands for the two quotes and the colon: in "len":120, found at 0, the value
        // starts at 3 + 3 = 6.
        const auto start = at + name.size() + 3;
        // The value ends at the next comma or closing brace, so this works for numbers and for
        // strings that contain neither.
        const auto end = text.find_first_of(",}", start);
        std::string found = text.substr(start, end - start);
        // A value written as a string loses its two quotes, so both forms come out as bare digits.
        if (!found.empty() && found.front() == '"') {
            found = found.substr(1, found.size() - 2);
        }
        return found;
    };
    const auto len = value("len");
    const auto modified = value("modified");
    const auto zone = value("zone");
    // `modified` holds two numbers in one run of digits, the second always nine long. At least ten
    // characters are needed for the first to have a digit.
    if (!len || !modified || !zone || modified->size() < 10) {
        return std::nullopt;
    }
    // With "12000000345", 11 characters long, the split is at 2: the first number is 12 and the
    // second, from "000000345", is 345.
    const auto split = modified->size() - 9;
    return StoredFor{std::stoull(*len),
                     {std::stoll(modified->substr(0, split)),
                      static_cast<std::uint32_t>(std::stoul(modified->substr(split)))},
                     static_cast<std::int32_t>(std::stol(*zone))};
}

// Loads all texts before any timing, so the figures cover the readers alone and not the file
// reads. Both readers get the same texts.
int stored(const std::filesystem::path& folder, int passes) {
    std::vector<std::pair<std::string, StoredFor>> files;
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        std::string text = std::move(read).str();
        // An entry whose text does not give the metadata is left out of the file count, the bytes
        // and the passes, since the readers could not be called for it.
        if (const auto metadata = stored_for(text)) {
            bytes += text.size();
            files.emplace_back(std::move(text), *metadata);
        }
    }
    std::printf("%zu extract files, %.1f MiB\n", files.size(),
                static_cast<double>(bytes) / 1048576);
    using Reader = std::optional<tessaline::LogExtract> (*)(std::string, std::uint64_t,
                                                            tessaline::FileTime, std::int32_t);
    // Both functions have the same signature, so one loop measures them in the same way. Their
    // record counts show whether they took the same records from the files.
    const std::pair<const char*, Reader> readers[] = {
        {"the scan's reader", &tessaline::read_stored_extract},
        {"the document reader (simdjson DOM)", &tessaline::read_stored_extract_document}};
    for (const auto& [name, reader] : readers) {
        std::size_t records = 0;
        const double best = best_cpu_seconds(passes, [&] {
            records = 0;
            for (const auto& [text, metadata] : files) {
                // The reader takes its text by value, so each call first copies it. That copy is
                // in the time of both readers alike, and the original stays whole for the next
                // pass.
                const auto extract = reader(text, metadata.len, metadata.modified, metadata.zone);
                // A file the reader refuses counts as no records.
                records += extract ? extract->records.size() : 0;
            }
        });
        std::printf("%-36s %7.3f s cpu (best of %d)   %zu records\n", name, best, passes, records);
    }
    return 0;
}

} // namespace

// The first argument picks the mode. A mode with too few arguments falls through to the usage text
// and exit status 2, like an unknown one.
int main(int argc, char** argv) {
    // The process's policies as the application sets them (the allocator's among them).
    tessaline::prepare_process();
    if (argc >= 2 && std::string(argv[1]) == "plain") {
        return plain_read(std::vector<std::filesystem::path>(argv + 2, argv + argc));
    }
    if (argc >= 4 && std::string(argv[1]) == "floor") {
        // The thread count comes before the roots. std::atoi gives 0 for text that is not a
        // number, which becomes 1 here.
        return restart_floor(argv[2], std::vector<std::filesystem::path>(argv + 4, argv + argc),
                             static_cast<unsigned>(std::max(1, std::atoi(argv[3]))));
    }
    if (argc >= 2 && std::string(argv[1]) == "scan") {
        return scan(argc, argv);
    }
    if (argc >= 4 && std::string(argv[1]) == "extract") {
        // Five passes unless told otherwise, and never fewer than one, which best_cpu_seconds
        // needs for a meaningful result.
        return extract(argv[2], argv[3], argc >= 5 ? std::max(1, std::atoi(argv[4])) : 5);
    }
    if (argc >= 3 && std::string(argv[1]) == "stored") {
        return stored(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5);
    }
    std::fprintf(stderr,
                 "usage: history_bench plain ROOT...\n"
                 "       history_bench scan --claude DIR --codex DIR [--days N] [--threads N]\n"
                 "                          [--label TEXT] [--expected FILE] [--replies FILE]\n"
                 "                          [--together] [--memory-pass [--repeat N]]\n"
                 "       history_bench floor EXTRACT_FOLDER THREADS ROOT...\n"
                 "       history_bench stored EXTRACT_FOLDER [PASSES]\n"
                 "       history_bench extract CLAUDE_PROJECTS CODEX_SESSIONS [PASSES]\n");
    return 2;
}
