/*
 * Checks the extract cache from its stored text up to whole loads of a log. The first tests write
 * a sample extract, alter the text and expect either a refusal or the same records back. Two tests
 * then push the memory cache past its bounds and look at what was evicted. The LoadExtract fixture
 * tries memory, the cache file and the log in that order, on real files in a temporary folder. Its
 * tests tell which source answered by the record count, by the read budget left, or by swapping
 * the log's bytes while its size and time stay the same.
 */
#include "history/extract_cache.h"

#include "fixtures/temp_dir.h"
#include "history_test_support.h"
#include "support/atomic_file.h"
#include "support/hash.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {
namespace {

using testing::claude_line;
using testing::codex_tokens_line;
using testing::kHourMs;
using testing::kNowMs;

// Stored as one count of nanoseconds: 1,781,520,000 seconds followed by the nine digits 123456789
// give the "modified" string that the tests below expect and replace.
constexpr FileTime kModified{1'781'520'000, 123'456'789};
constexpr std::uint64_t kLen = 4242;

// The numbers agree with each other, because the reader refuses those that do not. In the first
// record 115 input plus 2 output is 117, the 100 cached and 5 written fit into the 115, and the 3
// one-hour writes fit into the 5. The three records cover a Claude key, a Codex key with a
// negative time and no key at all.
LogExtract sample_extract() {
    const auto model = std::make_shared<const std::string>("claude-sonnet-4-5");
    const auto other = std::make_shared<const std::string>("na\u00efve \"model\"");
    LogExtract extract;
    extract.partial = true;
    extract.records.push_back(
        {ClaudeKey{"msg_1"}, model, {115, 100, 5, 3, 2, 117}, {2026, 6, 14}, true});
    extract.records.push_back(
        {CodexKey{-5, 10, 4, 1}, other, {6, 4, 0, 0, 1, 7}, {2026, 6, 15}, false});
    extract.records.push_back({std::nullopt, other, {1, 0, 0, 0, 0, 1}, {2026, 6, 15}, false});
    return extract;
}

// Models are compared by their text, since a read builds its own strings and the pointers differ.
// The reusable flag is not compared, so a test that depends on it has to check it separately.
void expect_same_records(const LogExtract& a, const LogExtract& b) {
    // A size mismatch leaves this helper before the loop could index past the end of the shorter
    // list. The calling test still goes on.
    ASSERT_EQ(a.records.size(), b.records.size());
    EXPECT_EQ(a.partial, b.partial);
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        EXPECT_EQ(a.records[i].key, b.records[i].key) << i;
        EXPECT_EQ(*a.records[i].model, *b.records[i].model) << i;
        EXPECT_EQ(a.records[i].tokens, b.records[i].tokens) << i;
        EXPECT_EQ(a.records[i].date, b.records[i].date) << i;
        EXPECT_EQ(a.records[i].fast, b.records[i].fast) << i;
    }
}

// The dereference relies on kModified not being negative, as a time before 1970 yields no text.
std::string stored_text(const LogExtract& extract = sample_extract()) {
    return *write_stored_extract(extract, kLen, kModified, 3600);
}

// Size and time are the ones stored_text wrote, and so is the default zone. A refusal therefore
// comes from the altered text, unless the caller passes another zone.
std::optional<LogExtract> read_back(std::string text, std::int32_t zone = 3600) {
    return read_stored_extract(std::move(text), kLen, kModified, zone);
}

// Changes the first match only, so a pattern such as "hour_writes":3 alters the first record and
// leaves the later ones. If the pattern is absent, the expectation fails and the replace at npos
// throws, so no case can pass on unaltered text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Pins member names, order and escapes byte for byte. The quote inside the second model must come
// out escaped while its non-ASCII letter stays as raw UTF-8. The expected start ends inside the
// second record, so the null key of the third is searched for separately.
TEST(StoredExtract, WritesTheDocumentedFormAndReadsItBack) {
    const auto text = stored_text();
    EXPECT_TRUE(text.starts_with(
        R"({"version":4,"len":4242,"modified":"1781520000123456789","zone":3600,"partial":true,"records":[)"
        R"({"date":"2026-06-14","model":"claude-sonnet-4-5","key":{"Claude":"msg_1"},"tokens":{"inputTokens":115,)"
        R"("cachedInputTokens":100,"cacheWriteTokens":5,"outputTokens":2,"totalTokens":117},"hour_writes":3,"fast":true},)"
        "{\"date\":\"2026-06-15\",\"model\":\"na\u00efve "
        "\\\"model\\\"\",\"key\":{\"Codex\":[-5,10,4,1]},"))
        << text;
    EXPECT_NE(text.find(R"("key":null)"), std::string::npos);
    const auto back = read_back(text);
    ASSERT_TRUE(back);
    expect_same_records(*back, sample_extract());
    EXPECT_TRUE(back->reusable);
}

// Pairs a name for the failure message with a text that must be refused. The base has to keep the
// sample's first record and its Codex key, because the patterns are looked up in the text written
// from it.
std::vector<std::pair<std::string, std::string>>
tampered_texts(const LogExtract& base = sample_extract()) {
    const std::string good = stored_text(base);
    // One record past the limit of 100,000. Each record is consistent in itself, 1 input plus 0
    // output making 1, so only the count can cause the refusal.
    LogExtract many;
    const auto model = std::make_shared<const std::string>("m");
    many.records.assign(100'001,
                        UsageRecord{std::nullopt, model, {1, 0, 0, 0, 0, 1}, {2026, 6, 15}, false});
    // The altered numbers sit just outside the rules: 111 cached plus 5 written is 116, above the
    // input of 115; 6 one-hour writes exceed the 5 writes; 11 cached exceed the Codex key's 10.
    // The other log time differs by a single nanosecond.
    const std::pair<std::string, std::string> cases[] = {
        // Version 3 files were written by readers that dropped lines with lone surrogate escapes.
        {"version 3", replaced(good, R"("version":4)", R"("version":3)")},
        {"more than 100,000 records", stored_text(many)},
        {"total not input plus output",
         replaced(good, R"("totalTokens":117)", R"("totalTokens":118)")},
        {"cache parts above the input",
         replaced(good, R"("cachedInputTokens":100)", R"("cachedInputTokens":111)")},
        {"one-hour writes above the writes",
         replaced(good, R"("hour_writes":3)", R"("hour_writes":6)")},
        {"cached codex key above its input", replaced(good, "[-5,10,4,1]", "[-5,10,11,1]")},
        {"a repeated member",
         replaced(good, R"("partial":true)", R"("partial":true,"partial":true)")},
        {"a repeated record member",
         replaced(good, R"("fast":true)", R"("fast":true,"fast":true)")},
        {"a member of the wrong type",
         replaced(good, R"("hour_writes":3)", R"("hour_writes":3.0)")},
        {"a missing member", replaced(good, R"("hour_writes":3,)", "")},
        {"a key of two variants",
         replaced(good, R"({"Claude":"msg_1"})", R"({"Claude":"a","Codex":[1,1,1,1]})")},
        {"a codex key of five parts", replaced(good, "[-5,10,4,1]", "[-5,10,4,1,0]")},
        {"an unknown key variant",
         replaced(good, R"({"Claude":"msg_1"})", R"({"Cursor":"msg_1"})")},
        {"a date that is no day", replaced(good, "2026-06-14", "2026-02-30")},
        {"another log size", replaced(good, R"("len":4242)", R"("len":4243)")},
        {"another log time", replaced(good, "1781520000123456789", "1781520000123456788")},
        {"another time zone", replaced(good, R"("zone":3600)", R"("zone":7200)")},
        {"text after the value", good + "x"},
        {"not JSON", "{"},
    };
    return {std::begin(cases), std::end(cases)};
}

TEST(StoredExtract, RefusesEveryTamperedOrForeignFile) {
    for (const auto& [name, text] : tampered_texts()) {
        EXPECT_FALSE(read_back(text)) << name;
    }
}

// Files in the writer's own form are read directly, without a document; any other text goes to
// the document reader. Whichever reads it, a text must give the same outcome.
TEST(StoredExtract, TheDirectReaderAgreesWithTheDocumentReader) {
    // The sample's second and third records use a model with an escaped quote and non-ASCII bytes.
    // This variant has pure ASCII models without quotes, so the comparison covers texts of both
    // kinds.
    LogExtract plain = sample_extract();
    const auto ascii = std::make_shared<const std::string>("gpt-5.4\x7f");
    plain.records[1].model = ascii;
    plain.records[2].model = ascii;
    const std::string good = stored_text(plain);
    // Minus zero can only be tried against a text whose zone is 0, hence this second text written
    // with another offset.
    const std::string zone_zero = *write_stored_extract(plain, kLen, kModified, 0);
    auto cases = tampered_texts();
    const auto plain_cases = tampered_texts(plain);
    cases.insert(cases.end(), plain_cases.begin(), plain_cases.end());
    // Only agreement between the readers is asserted for these, not which outcome is right.
    // Several sit on a boundary: 18446744073709551615 is the largest 64-bit count,
    // 9223372036854775808 is one past the largest signed time, and version 4294967300 is 2^32 + 4,
    // which would pass as 4 if it were cut to 32 bits.
    const std::pair<std::string, std::string> edges[] = {
        {"the writer's form", good},
        {"no records", *write_stored_extract(LogExtract{}, kLen, kModified, 3600)},
        {"white space after the value", good + " \n"},
        {"white space inside", replaced(good, R"("len":4242)", R"("len": 4242)")},
        {"an escaped id", replaced(good, R"("msg_1")", R"("msg_\u0031")")},
        {"an id of 201 bytes", replaced(good, R"("msg_1")", '"' + std::string(201, 'i') + '"')},
        {"an id of 200 bytes", replaced(good, R"("msg_1")", '"' + std::string(200, 'i') + '"')},
        {"a model of 201 bytes",
         replaced(good, R"("claude-sonnet-4-5")", '"' + std::string(201, 'm') + '"')},
        {"a leading zero", replaced(good, R"("hour_writes":3)", R"("hour_writes":03)")},
        {"an exponent", replaced(good, R"("hour_writes":3)", R"("hour_writes":3e0)")},
        {"a negative count", replaced(good, R"("outputTokens":2)", R"("outputTokens":-2)")},
        {"the largest count",
         replaced(good, R"("outputTokens":2)", R"("outputTokens":18446744073709551615)")},
        {"a count past 64 bits",
         replaced(good, R"("outputTokens":2)", R"("outputTokens":18446744073709551616)")},
        {"the earliest codex time", replaced(good, "[-5,10,4,1]", "[-9223372036854775808,10,4,1]")},
        {"a codex time before it", replaced(good, "[-5,10,4,1]", "[-9223372036854775809,10,4,1]")},
        {"a codex time past 63 bits",
         replaced(good, "[-5,10,4,1]", "[9223372036854775808,10,4,1]")},
        {"a codex time of minus zero", replaced(good, "[-5,10,4,1]", "[-0,10,4,1]")},
        {"a zone of minus zero", replaced(zone_zero, R"("zone":0)", R"("zone":-0)")},
        {"a version past 32 bits", replaced(good, R"("version":4)", R"("version":4294967300)")},
        {"a cut text", good.substr(0, good.size() / 2)},
        {"a cut literal", replaced(good, R"("fast":true)", R"("fast":tru)")},
        {"a control byte in the model", replaced(good, "claude-sonnet", "claude\x01sonnet")},
        {"a date of another form", replaced(good, "2026-06-14", "2026-6-14")},
    };
    cases.insert(cases.end(), std::begin(edges), std::end(edges));
    for (const auto& [name, text] : cases) {
        // The case name selects the zone here, so renaming that entry in the table would make it
        // fail on the zone instead of testing the minus sign.
        const auto zone = name == "a zone of minus zero" ? 0 : 3600;
        const auto direct = read_back(text, zone);
        const auto document = read_stored_extract_document(text, kLen, kModified, zone);
        // Stops at the first disagreement, since below both results are dereferenced once the
        // direct one holds a value.
        ASSERT_EQ(direct.has_value(), document.has_value()) << name;
        if (direct) {
            expect_same_records(*direct, *document);
        }
    }
    // Without this, two readers that refuse every text would agree and the test would still pass.
    EXPECT_TRUE(read_back(good)) << "the writer's form is read";
}

// The reader is more lenient than the writer: a record without a key member counts as having no
// key, and white space may follow the value.
TEST(StoredExtract, AcceptsMissingKeysUnknownMembersAndAnyOrder) {
    const std::string good = stored_text();
    auto text = replaced(good, R"("key":null,)", "");
    // Puts an unknown member in front of the version. Its nested 18446744073709551616 is 2^64 and
    // fits no 64-bit integer, yet it must be skipped and not refuse the file.
    text = replaced(text, R"({"version":4,)",
                    R"({"extra":[1,{"x":18446744073709551616}],"version":4,)");
    text = replaced(text, R"("partial":true,)", "");
    text = replaced(text, R"("records":[)", R"("partial":true,"records":[)");
    const auto back = read_back(text + " \n");
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->records[2].key);
}

// Seconds are multiplied by 1,000,000,000 and the nanoseconds added, so 1 s and 5 ns give
// 1000000005. Negative seconds give no text even when the nanoseconds bring the time within one
// nanosecond of 1970, and the writer then refuses the whole extract.
TEST(StoredExtract, ModifiedTimeIsWrittenInNanoseconds) {
    EXPECT_EQ(modified_nanos_text(0, 0), "0");
    EXPECT_EQ(modified_nanos_text(0, 7), "7");
    EXPECT_EQ(modified_nanos_text(1, 5), "1000000005");
    EXPECT_EQ(modified_nanos_text(-1, 999'999'999), std::nullopt);
    EXPECT_FALSE(write_stored_extract(sample_extract(), kLen, {-1, 0}, 0));
}

// A leading byte, 0 for Codex and 1 for Claude, is hashed before the path, so one path read as
// both kinds gets two files. The byte is built with a count because a literal "\0" converted to a
// string would be empty.
TEST(StoredExtract, FileNameHashesTheKindAndThePath) {
    const std::filesystem::path folder = "/cache";
    const std::filesystem::path log = "/home/x/.codex/sessions/a.jsonl";
    EXPECT_EQ(extract_file_path(folder, true, log),
              folder / (sha256_hex(std::string(1, '\0') + log.native()) + ".json"));
    EXPECT_EQ(extract_file_path(folder, false, log),
              folder / (sha256_hex(std::string(1, '\1') + log.native()) + ".json"));
}

// All records share one model string, which keeps even the 62,500-record extracts cheap to build.
std::shared_ptr<const LogExtract> extract_of(std::size_t records) {
    auto extract = std::make_shared<LogExtract>();
    const auto model = std::make_shared<const std::string>("m");
    extract->records.assign(
        records, UsageRecord{std::nullopt, model, {1, 0, 0, 0, 0, 1}, {2026, 6, 15}, false});
    return extract;
}

// An extract of 62,501 records is not kept at all, while one of 62,500 is. Four of those make
// exactly 250,000, which still fits.
TEST(MemoryCache, KeepsExtractsUpTo62500RecordsAndEvictsTheOldest) {
    ExtractCache cache(std::nullopt);
    remember_extract(cache, false, "/big", 1, {}, extract_of(62'501));
    EXPECT_TRUE(cache.entries.empty());
    remember_extract(cache, false, "/big", 1, {}, extract_of(62'500));
    EXPECT_EQ(cache.total_records, 62'500U);

    for (int i = 0; i < 3; ++i) {
        remember_extract(cache, false, "/f" + std::to_string(i), 1, {}, extract_of(62'500));
    }
    // 250,000 records: not above the bound yet.
    EXPECT_EQ(cache.entries.size(), 4U);
    // The total becomes 250,010. Dropping c/big leaves 187,510, still above 187,500, so c/f0 goes
    // too and 125,010 remain. The prefix, c for Claude and x for Codex, keeps the two /big entries
    // apart.
    remember_extract(cache, true, "/big", 1, {}, extract_of(10));
    // Above it: the oldest go until at most 187,500 remain; the newest stays.
    EXPECT_EQ(cache.total_records, 125'010U);
    EXPECT_FALSE(cache.entries.contains(std::string("c/big")));
    EXPECT_FALSE(cache.entries.contains(std::string("c/f0")));
    EXPECT_TRUE(cache.entries.contains(std::string("x/big")));
}

// The entry that makes 10,001 triggers the eviction down to 7,500. That removes the 2,501 oldest,
// f0 to f2500, so f2501 is the first survivor. With one record in each extract, the record bound
// plays no part.
TEST(MemoryCache, KeepsAtMost10000Entries) {
    ExtractCache cache(std::nullopt);
    for (int i = 0; i < 10'001; ++i) {
        remember_extract(cache, false, "/f" + std::to_string(i), 1, {}, extract_of(1));
    }
    EXPECT_EQ(cache.entries.size(), 7'500U);
    EXPECT_EQ(cache.total_records, 7'500U);
    EXPECT_TRUE(cache.entries.contains(std::string("c/f10000")));
    EXPECT_FALSE(cache.entries.contains(std::string("c/f2500")));
    EXPECT_TRUE(cache.entries.contains(std::string("c/f2501")));
}

// ---- Loading logs through the caches --------------------------------------------------------

class LoadExtract : public testing::UtcTest {
protected:
    void SetUp() override {
        testing::UtcTest::SetUp();
        std::filesystem::create_directories(folder_);
    }

    // The modification time is set after the write, because writing would change it. Size and time
    // together decide whether a cached extract still fits the log.
    std::filesystem::path log(const std::string& name, const std::string& content,
                              std::int64_t mtime_ms = kNowMs - kHourMs) {
        const auto path = temp_.path() / "logs" / name;
        testing::write_file(path, content);
        testing::set_mtime(path, mtime_ms);
        return path;
    }

    // The budget is returned beside the extract because it shows whether the log was read: a cache
    // hit leaves it untouched.
    struct Loaded {
        SharedExtract extract;
        std::uint64_t budget_left;
    };

    // Runs one log through the whole chain. The budget is this function's own copy, which the log
    // read lowers, so each call starts from the full amount it was given.
    Loaded load(ExtractCache& cache, const std::filesystem::path& path, bool codex = false,
                std::uint64_t budget = 1ULL << 33) {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(fd);
        // Size and time are taken from the open descriptor, so they belong to the very file that
        // is read later, even if the path is replaced in between.
        struct stat info {};
        ::fstat(fd.get(), &info);
        const FileTime modified{info.st_mtim.tv_sec,
                                static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
        // As a scan does: memory, then the cache file, then the log.
        const auto len = static_cast<std::uint64_t>(info.st_size);
        const UniqueFd folder = open_extract_folder(cache);
        // The lookup holds a pointer to the caller's path, which must stay alive until the search
        // is done. A null extract after the search means neither memory nor the cache file had a
        // match.
        CachedLookup lookup{&path, len, modified, nullptr};
        find_cached_extracts(cache, codex, std::span(&lookup, 1), local_utc_offset_seconds(kNowMs),
                             workspace_, folder.get());
        if (lookup.extract) {
            return {std::move(lookup.extract), budget};
        }
        // The descriptor is handed over here. This call also stores the result in the caches when
        // it may be kept, so a later load can be a hit.
        auto extract = read_and_keep_log_extract(codex, path, len, modified, std::move(fd), cache,
                                                 budget, kNowMs, workspace_);
        return {std::move(extract), budget};
    }

    std::filesystem::path cache_file(const std::filesystem::path& path, bool codex = false) {
        return extract_file_path(folder_, codex, path);
    }

    // Must be declared before folder_, whose initializer already uses its path.
    testing::TempDir temp_;
    std::filesystem::path folder_ = temp_.path() / "extracts";
    LogReadWorkspace workspace_;
};

const std::string kTwoMessages = claude_line("m1", "claude-sonnet-4-5", kNowMs - kHourMs, {10, 5}) +
                                 claude_line("m2", "claude-opus-4-5", kNowMs - kHourMs, {20, 5});

// Rewrites the log with other bytes of the same size and the same time, so that only a cache
// can still answer with the old records.
void disguise(const std::filesystem::path& path) {
    // Taken before the rewrite, which changes the time. A log of newlines alone yields no records,
    // so a later count of 0 means the log was read and 2 means a cache answered.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    testing::write_file(path, std::string(static_cast<std::size_t>(info.st_size), '\n'));
    timespec times[2] = {info.st_mtim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A second ExtractCache on the same folder stands for another program: its memory starts empty and
// it shares only the files. The cache file must be readable and writable by its owner alone.
TEST_F(LoadExtract, ASecondProgramReadsTheCacheFileInsteadOfTheLog) {
    const auto path = log("a.jsonl", kTwoMessages);
    ExtractCache first(folder_);
    const auto fresh = load(first, path);
    ASSERT_EQ(fresh.extract->records.size(), 2U);
    EXPECT_EQ(fresh.budget_left, (1ULL << 33) - kTwoMessages.size());

    struct stat info {};
    ASSERT_EQ(::stat(cache_file(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    disguise(path);
    ExtractCache second(folder_);
    const auto cached = load(second, path);
    expect_same_records(*cached.extract, *fresh.extract);
    EXPECT_EQ(cached.budget_left, 1ULL << 33) << "a cache file costs no read budget";
    EXPECT_EQ(second.entries.size(), 1U);
    // And the memory entry answers from now on, even without the file.
    std::filesystem::remove(cache_file(path));
    // Compares the shared pointers themselves, so this must be the very extract held in memory and
    // not an equal one read again.
    EXPECT_EQ(load(second, path).extract, cached.extract);
}

TEST_F(LoadExtract, AChangedLogMissesBothCaches) {
    const auto path = log("a.jsonl", kTwoMessages);
    ExtractCache cache(folder_);
    load(cache, path);
    testing::write_file(path, kTwoMessages + claude_line("m3", "x", kNowMs - kHourMs, {1, 1}));
    testing::set_mtime(path, kNowMs - kHourMs);
    EXPECT_EQ(load(cache, path).extract->records.size(), 3U) << "size changed";
    testing::set_mtime(path, kNowMs - kHourMs + 1);
    ExtractCache other(folder_);
    EXPECT_EQ(load(other, path).extract->records.size(), 3U) << "time changed";
}

TEST_F(LoadExtract, TamperedLinkedAndOversizedCacheFilesAreReadAgainFromTheLog) {
    const auto path = log("a.jsonl", kTwoMessages);
    {
        ExtractCache cache(folder_);
        load(cache, path);
    }
    const auto file = cache_file(path);
    const std::string good = testing::read_file(file);
    disguise(path); // a used cache file would still give two records

    // Gives 2 if the prepared cache file was used and 0 if it was refused and the disguised log
    // read. The old file is removed first, since a refusal can store a new one for the empty log.
    // For a symbolic link, remove deletes the link and not its target.
    const auto records_with = [&](const std::function<void()>& prepare) {
        std::filesystem::remove(file);
        prepare();
        ExtractCache cache(folder_);
        return load(cache, path).extract->records.size();
    };
    EXPECT_EQ(records_with([&] { testing::write_file(file, good); }), 2U);
    EXPECT_EQ(records_with([&] {
                  testing::write_file(file, replaced(good, R"("version":4)", R"("version":3)"));
              }),
              0U);
    EXPECT_EQ(records_with([&] {
                  const auto target = temp_.path() / "elsewhere.json";
                  testing::write_file(target, good);
                  std::filesystem::create_symlink(target, file);
              }),
              0U);
    // Trailing spaces are allowed after the value, so only the size can decide: 16,777,216 bytes
    // are accepted and one more is refused.
    const auto padded = [&](std::size_t size) {
        return good + std::string(size - good.size(), ' ');
    };
    EXPECT_EQ(records_with([&] { testing::write_file(file, padded(16'777'216)); }), 2U);
    EXPECT_EQ(records_with([&] { testing::write_file(file, padded(16'777'217)); }), 0U);
}

// A time of -5,000 ms has negative seconds, for which no stored text can be written. The second
// load must return the same object from memory.
TEST_F(LoadExtract, ALogOlderThan1970IsKeptInMemoryOnly) {
    const auto path = log("old.jsonl", kTwoMessages, -5'000);
    ExtractCache cache(folder_);
    const auto first = load(cache, path);
    EXPECT_EQ(first.extract->records.size(), 2U);
    EXPECT_FALSE(std::filesystem::exists(cache_file(path)));
    EXPECT_EQ(load(cache, path).extract, first.extract);
}

// The temporary name is predictable from the cache file's name, so the test can occupy it
// beforehand. The load must neither fail nor overwrite that file, and the memory entry is still
// made.
TEST_F(LoadExtract, ALeftoverTemporaryFileBlocksOnlyTheCacheFile) {
    const auto path = log("a.jsonl", kTwoMessages);
    const auto temporary = atomic_write_temp_path(cache_file(path));
    testing::write_file(temporary, "left behind");
    ExtractCache cache(folder_);
    EXPECT_EQ(load(cache, path).extract->records.size(), 2U);
    EXPECT_FALSE(std::filesystem::exists(cache_file(path)));
    EXPECT_EQ(testing::read_file(temporary), "left behind");
    EXPECT_EQ(cache.entries.size(), 1U);
}

// The cut at 10 bytes falls right after the tenth newline, so even a cut between lines counts as
// partial. A budget of 20 equals the length and reads the log whole, although it also ends at 0.
TEST_F(LoadExtract, TheReadBudgetCutsALogAndKeepsNothing) {
    const std::string text = std::string(10, '\n') + std::string(9, ' ') + "\n"; // 20 bytes
    const auto path = log("b.jsonl", text);
    {
        ExtractCache cache(folder_);
        const auto cut = load(cache, path, false, 10);
        EXPECT_TRUE(cut.extract->partial);
        EXPECT_FALSE(cut.extract->reusable);
        EXPECT_EQ(cut.budget_left, 0U);
        EXPECT_TRUE(cache.entries.empty());
        EXPECT_FALSE(std::filesystem::exists(cache_file(path)));
    }
    ExtractCache cache(folder_);
    const auto whole = load(cache, path, false, 20);
    EXPECT_FALSE(whole.extract->partial);
    EXPECT_TRUE(whole.extract->reusable);
    EXPECT_EQ(whole.budget_left, 0U);
}

// Declared here because the next test needs it before its definition.
std::string compress(const std::string& text);

// A log cut after its size was taken: the records read may no longer exist.
TEST_F(LoadExtract, ALogShorterThanAtItsOpenIsPartialAndKeepsNothing) {
    for (const bool codex : {false, true}) {
        SCOPED_TRACE(codex ? "codex" : "claude");
        const auto path =
            log(codex ? "cut.jsonl.zst" : "cut.jsonl",
                codex ? compress(codex_tokens_line(kNowMs - kHourMs, 10, 0, 1)) : kTwoMessages);
        ExtractCache cache(folder_);
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        const auto size = std::filesystem::file_size(path);
        std::uint64_t budget = 1ULL << 33;
        // Claims ten bytes more than the file holds, as if it had shrunk since its size was taken.
        // The time of 1 s is valid for a cache file, so its absence comes from the short read. The
        // loop covers plain text and zstd.
        const auto extract =
            read_and_keep_log_extract(codex, path, size + 10, FileTime{1, 0}, std::move(fd), cache,
                                      budget, kNowMs, workspace_);
        EXPECT_TRUE(extract->partial);
        EXPECT_FALSE(extract->reusable);
        EXPECT_TRUE(cache.entries.empty());
        EXPECT_FALSE(std::filesystem::exists(cache_file(path, codex)));
    }
}

// The buffer gets the worst-case size first and is then trimmed to the bytes written, as left-over
// zero bytes would follow the frame.
std::string compress(const std::string& text) {
    std::string out(ZSTD_compressBound(text.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(size);
    return out;
}

// The split at byte 100,000 ignores line ends, so a line may begin in one frame and finish in the
// next. The budget must drop by the size of the text and not by the smaller size on disk.
TEST_F(LoadExtract, CompressedLogsGiveTheRecordsOfTheirPlainTwin) {
    std::string text;
    for (int i = 0; i < 2'000; ++i) {
        text +=
            codex_tokens_line(kNowMs - kHourMs + i, 100 + static_cast<std::uint64_t>(i) * 7, 50, 9);
    }
    const auto plain = log("rollout.jsonl", text);
    // Two frames back to back, as appending writers produce.
    const auto zipped = log("rollout.jsonl.zst",
                            compress(text.substr(0, 100'000)) + compress(text.substr(100'000)));
    ExtractCache cache(std::nullopt);
    const auto a = load(cache, plain, true);
    const auto b = load(cache, zipped, true);
    expect_same_records(*a.extract, *b.extract);
    EXPECT_TRUE(b.extract->reusable);
    EXPECT_EQ((1ULL << 33) - b.budget_left, text.size()) << "decompressed bytes are charged";

    const std::string frame = compress(text);
    // Without its last 7 bytes the frame never ends. What could be decompressed still gives
    // records, but fewer, and the extract must not be reused.
    const auto cut = log("cut.jsonl.zst", frame.substr(0, frame.size() - 7));
    const auto partial = load(cache, cut, true);
    EXPECT_TRUE(partial.extract->partial);
    EXPECT_FALSE(partial.extract->reusable);
    EXPECT_LT(partial.extract->records.size(), a.extract->records.size());

    const auto garbage = log("garbage.jsonl.zst", "this is no zstd frame\n");
    EXPECT_FALSE(load(cache, garbage, true).extract->reusable);

    // Only the exact lower-case suffix means zstd; anything else is read as text.
    const auto upper = log("upper.jsonl.ZST", text);
    expect_same_records(*load(cache, upper, true).extract, *a.extract);
}

} // namespace
} // namespace tessaline
