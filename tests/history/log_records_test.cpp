/*
 * Runs made-up Claude Code and Codex log lines through the usage extraction and checks the records
 * and the two result flags that come back. One table of line cases is shared: it is read with the
 * default options, again with every line sent to the lean parser, and its Claude texts are joined
 * and read in pieces of several sizes. Other tests build their own text for the long-line limit,
 * the record cap, read errors and days around clock changes. The prefilter, which judges a line by
 * its raw text, is compared with a plain substring search. Dates depend on the process-wide time
 * zone, so a test has to set the zone before it extracts or converts anything.
 */
#include "history/log_records.h"

#include "history_test_support.h"

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using testing::claude_line;
using testing::ClaudeUsage;
using testing::codex_meta_line;
using testing::codex_tokens_line;
using testing::codex_turn_line;
using testing::kDayMs;
using testing::kHourMs;
using testing::kNowMs;

// Filled by position in the table, so the order of the members matters. The defaults describe the
// common case: a record with a key, not fast, on the day of `kEarlier`.
struct Expected {
    std::string model;
    TokenCounts tokens;
    // Only the presence of a key is checked, not its value. A Claude message with no id, or with
    // one of 200 bytes, expects false.
    bool keyed = true;
    bool fast = false;
    // Only the local date of this instant is compared, so any time within the right day would do.
    std::int64_t day_ms = kNowMs - kHourMs; // an instant on the record's day
};

// One input text with everything its extraction must give. `codex` picks the log format the whole
// text is read as, since one extraction handles one format.
struct LineCase {
    std::string name;
    bool codex;
    std::string text;
    // In the order the extraction must return them; an empty list means the text yields no record
    // at all.
    std::vector<Expected> records;
    // Set where usage was seen or suspected but could not be counted, as with a cost-state row. A
    // line that is merely malformed leaves it false.
    bool partial = false;
    // Independent of `partial`: a cost-state row is partial yet reusable, while a row too far in
    // the future or a provider of the wrong type clears this flag as well.
    bool reusable = true;
};

// 2026-06-15T11:00:00Z. Some table lines spell this hour out by hand, and 13:00 at +02:00 is the
// same instant, so moving the test clock means changing those texts too.
const std::int64_t kEarlier = kNowMs - kHourMs;

// Puts the given members, unchecked, inside the message object, and `extra` after that object's
// closing brace. `extra` therefore has to start with a comma, as in `,"payload":3`. Malformed or
// repeated members can be written this way, which `claude_line` does not allow.
std::string claude_raw(const std::string& message_members, const std::string& extra = "") {
    return fmt::format(R"({{"type":"assistant","timestamp":"{}","message":{{{}}}{}}})"
                       "\n",
                       testing::timestamp(kEarlier), message_members, extra);
}

// The line with its reply text replaced by `text` (JSON string content).
std::string cut_text(std::string line, const std::string& text) {
    // With both quotes and the colon, this matches the reply text itself and not the
    // `"type":"text"` just before it.
    const std::string from = R"("text":"ok")";
    const auto at = line.find(from);
    EXPECT_NE(at, std::string::npos);
    return line.replace(at, from.size(), R"("text":")" + text + "\"");
}

// Drops the last character whatever it is, so the line must not be empty and must end in its line
// feed.
std::string without_feed(std::string line) {
    line.pop_back();
    return line;
}

// Takes the timestamp as text rather than milliseconds, so that a case can leave out the zone or
// use a space and an offset.
std::string claude_at(const std::string& when) {
    return R"({"type":"assistant","timestamp":")" + when +
           R"(","message":{"id":"m","model":"x","usage":{"input_tokens":1,"output_tokens":1}}})"
           "\n";
}

// Message members for `claude_raw` with a fixed id and model. The usage object is raw JSON because
// negative, fractional, repeated or oversized counts do not fit the unsigned fields of
// `ClaudeUsage`.
std::string usage_members(const std::string& usage) {
    return R"("id":"m1","model":"claude-sonnet-4-5","usage":)" + usage;
}

// Cache reads and writes are already part of `input`, and one-hour writes are part of `write`, so
// the total adds only input and output. For 10 plain, 100 read and 5 written tokens with 2 of
// output, the input is 115 and the total 117.
TokenCounts counts(std::uint64_t input, std::uint64_t cached, std::uint64_t write,
                   std::uint64_t hour, std::uint64_t output) {
    return {input, cached, write, hour, output, input + output};
}

// Each case is a whole text, often of several lines, because merging and differences show only
// between lines. In the merge case the totals are 60, 15 and 70: the last line wins with 70, while
// the fast mark of the first line survives. A cache read of 2^64 is no count, so the input stays
// 3; one of 2^64 - 1 is a count, overflows when added to 3, and drops the row.
std::vector<LineCase> line_cases() {
    const std::string sonnet = "claude-sonnet-4-5";
    // The two lengths sit on either side of the limit: a name of 199 bytes is kept, one of 200
    // becomes "Unknown model".
    const std::string long_model(200, 'm');
    const std::string longest_model(199, 'm');
    // Codex reports are running totals, so expected records hold differences. Inputs of 100, 150,
    // 140 with cached 10, 70, 70 give 100, 50, 0: the cached rise of 60 is held to the input rise
    // of 50, and a falling input gives 0 while the output still adds 30. When all counts fall,
    // from 100/50/10 to 40/0/5, the new values count in full. Reports under another provider still
    // move the baseline, so 130 after 100 counts 30.
    return {
        {"claude usage adds cache reads and writes to the input",
         false,
         claude_line("m1", sonnet, kEarlier, {10, 2, 100, 5, 0}),
         {{sonnet, counts(115, 100, 5, 0, 2)}}},
        {"claude one-hour writes are kept apart",
         false,
         claude_line("m1", sonnet, kEarlier, {10, 2, 0, 8, 3}),
         {{sonnet, counts(18, 0, 8, 3, 2)}}},
        {"claude same id same day merges, largest total wins, fast is kept",
         false,
         claude_line("m1", sonnet, kEarlier, {10, 50, 0, 0, 0, true}) +
             claude_line("m1", sonnet, kEarlier + 1000, {10, 5}) +
             claude_line("m1", sonnet, kEarlier + 2000, {10, 60}),
         {{sonnet, counts(10, 0, 0, 0, 60), true, true}}},
        {"claude standard speed and no speed at all are not fast",
         false,
         claude_raw(usage_members(R"({"input_tokens":1,"output_tokens":1,"speed":"standard"})")) +
             claude_raw(
                 R"("id":"m2","model":"claude-sonnet-4-5","usage":{"input_tokens":1,"output_tokens":2})"),
         {{sonnet, counts(1, 0, 0, 0, 1)}, {sonnet, counts(1, 0, 0, 0, 2)}}},
        {"claude same id on two local days gives two records",
         false,
         claude_line("m1", sonnet, kEarlier - kDayMs, {10, 5}) +
             claude_line("m1", sonnet, kEarlier, {10, 6}),
         {{sonnet, counts(10, 0, 0, 0, 5), true, false, kEarlier - kDayMs},
          {sonnet, counts(10, 0, 0, 0, 6)}}},
        {"claude without an id has no key",
         false,
         claude_raw(R"("model":"claude-sonnet-4-5","usage":{"input_tokens":1,"output_tokens":1})"),
         {{sonnet, counts(1, 0, 0, 0, 1), false}}},
        {"claude id of 200 bytes has no key",
         false,
         claude_line(std::string(200, 'i'), sonnet, kEarlier, {1, 1}),
         {{sonnet, counts(1, 0, 0, 0, 1), false}}},
        {"claude synthetic, empty and 200-byte models are unknown",
         false,
         claude_line("a", "<synthetic>", kEarlier, {1, 1}) +
             claude_line("b", "", kEarlier, {1, 1}) +
             claude_line("c", long_model, kEarlier, {1, 1}) +
             claude_line("d", longest_model, kEarlier, {1, 1}),
         {{"Unknown model", counts(1, 0, 0, 0, 1)},
          {"Unknown model", counts(1, 0, 0, 0, 1)},
          {"Unknown model", counts(1, 0, 0, 0, 1)},
          {longest_model, counts(1, 0, 0, 0, 1)}}},
        {"claude total of zero is dropped", false, claude_line("m1", sonnet, kEarlier, {0, 0}), {}},
        {"claude line without a quoted usage member is not parsed",
         false,
         claude_raw(R"("id":"m1","model":"x","usage ":{"input_tokens":1,"output_tokens":1})"),
         {}},
        {"type with a space before the colon is refused by the prefilter",
         false,
         R"({"type" :"assistant","timestamp":")" + testing::timestamp(kEarlier) +
             R"(","message":{"id":"m","model":"x","usage":{"input_tokens":1,"output_tokens":1}}})"
             "\n",
         {}},
        {"type with two spaces after the colon is refused by the prefilter",
         false,
         R"({"type":  "assistant","timestamp":")" + testing::timestamp(kEarlier) +
             R"(","message":{"id":"m","model":"x","usage":{"input_tokens":1,"output_tokens":1}}})"
             "\n",
         {}},
        {"type with one space after the colon passes",
         false,
         R"({"type": "assistant","timestamp":")" + testing::timestamp(kEarlier) +
             R"(","message":{"id":"m","model":"x","usage":{"input_tokens":1,"output_tokens":1}}})"
             "\n",
         {{"x", counts(1, 0, 0, 0, 1)}}},
        {"one-hour writes above the cache writes give nothing",
         false,
         claude_line("m1", sonnet, kEarlier, {10, 2, 0, 5, 6}),
         {}},
        {"negative input gives nothing",
         false,
         claude_raw(usage_members(R"({"input_tokens":-1,"output_tokens":1})")),
         {}},
        {"fractional input gives nothing",
         false,
         claude_raw(usage_members(R"({"input_tokens":1.0,"output_tokens":1})")),
         {}},
        {"a count beyond 64 bits is not a count but keeps the line",
         false,
         claude_raw(usage_members(
             R"({"input_tokens":3,"output_tokens":1,"cache_read_input_tokens":18446744073709551616})")),
         {{sonnet, counts(3, 0, 0, 0, 1)}}},
        {"a 64-bit count that overflows the input gives nothing",
         false,
         claude_raw(usage_members(
             R"({"input_tokens":3,"output_tokens":1,"cache_read_input_tokens":18446744073709551615})")),
         {}},
        {"a number beyond the double range makes the line malformed",
         false,
         claude_raw(usage_members(R"({"input_tokens":3,"output_tokens":1,"unused":1e400})")),
         {}},
        {"a repeated usage member takes the last value",
         false,
         claude_raw(usage_members(R"({"input_tokens":3,"output_tokens":1,"output_tokens":4})")),
         {{sonnet, counts(3, 0, 0, 0, 4)}}},
        {"a repeated message member gives nothing",
         false,
         claude_raw(
             R"("id":"m1","id":"m2","model":"x","usage":{"input_tokens":1,"output_tokens":1})"),
         {}},
        {"a repeated row member gives nothing",
         false,
         claude_raw(usage_members(R"({"input_tokens":1,"output_tokens":1})"),
                    R"(,"type":"assistant")"),
         {}},
        {"a message that is a string gives nothing",
         false,
         R"({"type":"assistant","timestamp":")" + testing::timestamp(kEarlier) +
             R"(","message":"usage","payload":null})"
             "\n",
         {}},
        {"a payload that is a number spoils a claude line too",
         false,
         claude_raw(usage_members(R"({"input_tokens":1,"output_tokens":1})"), R"(,"payload":3)"),
         {}},
        {"invalid UTF-8 gives nothing",
         false,
         claude_line("m1", "claude-\xff", kEarlier, {1, 1}),
         {}},
        {"UTF-8 bytes of a surrogate give nothing",
         false,
         claude_line("m1", "claude-\xed\xa0\xbd", kEarlier, {1, 1}),
         {}},
        {"texts cut inside an emoji (lone surrogate escapes) keep their lines",
         false,
         cut_text(claude_line("m1", sonnet, kEarlier, {7'000, 1}), R"(cut \ud83d)") +
             cut_text(claude_line("m2", sonnet, kEarlier, {7'000, 1}), R"(\ude00\u0041 cut)") +
             claude_line("m3", sonnet, kEarlier, {7'000, 1}),
         {{sonnet, counts(7'000, 0, 0, 0, 1)},
          {sonnet, counts(7'000, 0, 0, 0, 1)},
          {sonnet, counts(7'000, 0, 0, 0, 1)}}},
        {"a lone surrogate in a kept text reads as U+FFFD",
         false,
         claude_line("m1", R"(claude-\udbff)", kEarlier, {1, 1}) +
             claude_line("m2", R"(claude-\ud83d\ude00)", kEarlier, {1, 1}),
         {{"claude-\xef\xbf\xbd", counts(1, 0, 0, 0, 1)},
          {"claude-\xf0\x9f\x98\x80", counts(1, 0, 0, 0, 1)}}},
        {"a line that is not one JSON value gives nothing",
         false,
         "[" + claude_line("m1", sonnet, kEarlier, {1, 1}),
         {}},
        {"text after the value on the same line gives nothing",
         false,
         without_feed(claude_line("m1", sonnet, kEarlier, {1, 1})) + " x\n",
         {}},
        {"white space after the value is fine",
         false,
         without_feed(claude_line("m1", sonnet, kEarlier, {1, 1})) + " \t\r\n",
         {{sonnet, counts(1, 0, 0, 0, 1)}}},
        {"a cost-state row marks the result partial",
         false,
         R"({"type":"cost-state","timestamp":")" + testing::timestamp(kEarlier) + "\"}\n",
         {},
         true},
        {"a row an hour ahead is partial and not kept",
         false,
         claude_line("m1", sonnet, kNowMs + kHourMs, {1, 1}),
         {},
         true,
         false},
        {"a row four minutes ahead is accepted",
         false,
         claude_line("m1", sonnet, kNowMs + 240'000, {1, 1}),
         {{sonnet, counts(1, 0, 0, 0, 1), true, false, kNowMs}}},
        {"a timestamp without a zone ends the row", false, claude_at("2026-06-15T11:00:00"), {}},
        {"a timestamp with a space and an offset is read",
         false,
         claude_at("2026-06-15 13:00:00+02:00"),
         {{"x", counts(1, 0, 0, 0, 1)}}},

        {"codex cumulative reports become differences",
         true,
         codex_turn_line("gpt-5") + codex_tokens_line(kEarlier, 100, 50, 10) +
             codex_tokens_line(kEarlier + 1000, 150, 60, 30),
         {{"gpt-5", counts(100, 50, 0, 0, 10)}, {"gpt-5", counts(50, 10, 0, 0, 20)}}},
        {"codex unchanged counts at a new time give a zero record",
         true,
         codex_turn_line("gpt-5") + codex_tokens_line(kEarlier, 100, 50, 10) +
             codex_tokens_line(kEarlier + 1000, 100, 50, 10),
         {{"gpt-5", counts(100, 50, 0, 0, 10)}, {"gpt-5", counts(0, 0, 0, 0, 0)}}},
        {"codex repeated report gives nothing",
         true,
         codex_tokens_line(kEarlier, 100, 50, 10) + codex_tokens_line(kEarlier, 100, 50, 10),
         {{"Unknown model", counts(100, 50, 0, 0, 10)}}},
        {"codex counter that starts again counts in full",
         true,
         codex_tokens_line(kEarlier, 100, 50, 10) + codex_tokens_line(kEarlier + 1000, 40, 0, 5),
         {{"Unknown model", counts(100, 50, 0, 0, 10)}, {"Unknown model", counts(40, 0, 0, 0, 5)}}},
        {"codex reports that contradict each other still give a consistent record",
         true,
         codex_tokens_line(kEarlier, 100, 10, 10) +
             codex_tokens_line(kEarlier + 1000, 150, 70, 10) +
             codex_tokens_line(kEarlier + 2000, 140, 70, 40),
         {{"Unknown model", counts(100, 10, 0, 0, 10)},
          {"Unknown model", counts(50, 50, 0, 0, 0)},
          {"Unknown model", counts(0, 0, 0, 0, 30)}}},
        {"codex sessions of another provider count nothing until openai returns",
         true,
         codex_meta_line("ollama") + codex_tokens_line(kEarlier, 100, 0, 10) +
             R"({"timestamp":"2026-06-15T11:00:01Z","type":"turn_context","payload":{"model_provider":"openai","model":"gpt-5"}})"
             "\n" +
             codex_tokens_line(kEarlier + 1000, 130, 0, 20),
         {{"gpt-5", counts(30, 0, 0, 0, 10)}}},
        {"codex provider that is not a string is partial and not kept",
         true,
         R"({"timestamp":"2026-06-15T11:00:00Z","type":"session_meta","payload":{"model_provider":7}})"
         "\n" +
             codex_tokens_line(kEarlier, 100, 0, 10),
         {},
         true,
         false},
        {"codex empty model is a name, a 200-byte one is not",
         true,
         codex_turn_line("") + codex_tokens_line(kEarlier, 1, 0, 1) + codex_turn_line(long_model) +
             codex_tokens_line(kEarlier + 1, 2, 0, 2),
         {{"", counts(1, 0, 0, 0, 1)}, {"Unknown model", counts(1, 0, 0, 0, 1)}}},
        {"codex report without info gives nothing",
         true,
         R"({"timestamp":"2026-06-15T11:00:00Z","type":"event_msg","payload":{"type":"token_count","info":null}})"
         "\n",
         {}},
        {"codex info that is a string gives nothing",
         true,
         R"({"timestamp":"2026-06-15T11:00:00Z","type":"event_msg","payload":{"type":"token_count","info":"x"}})"
         "\n",
         {}},
    };
}

// Called under a `SCOPED_TRACE` with the case's name, since the messages here give only the
// record's index.
void expect_records(const ExtractResult& result, const LineCase& c) {
    EXPECT_EQ(result.partial, c.partial);
    EXPECT_EQ(result.reusable, c.reusable);
    // Guards the indexing below. A failed assertion returns from this function only, so the caller
    // goes on with the next case.
    ASSERT_EQ(result.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        const UsageRecord& got = result.records[i];
        const Expected& want = c.records[i];
        // Compares the text behind the record's model pointer, not the pointer.
        EXPECT_EQ(*got.model, want.model) << "record " << i;
        EXPECT_EQ(got.tokens, want.tokens) << "record " << i;
        EXPECT_EQ(got.key.has_value(), want.keyed) << "record " << i;
        EXPECT_EQ(got.fast, want.fast) << "record " << i;
        // Both dates have to be taken in the same zone; the fixture's UTC puts 11:00 and 12:00 of
        // the test day on one date.
        EXPECT_EQ(got.date, local_date_of(want.day_ms)) << "record " << i;
    }
}

// Takes UTC from its base before each test, which also undoes a zone that an earlier test in the
// same process left behind.
class LineTable : public testing::UtcTest {};

// The baseline pass, with the parser choice left to the default options.
TEST_F(LineTable, EachEdgeLineGivesWhatItShould) {
    for (const auto& c : line_cases()) {
        SCOPED_TRACE(c.name);
        expect_records(testing::extract_text(c.codex, c.text), c);
    }
}

// Long lines take a parser of their own; both parsers must read every line alike.
TEST_F(LineTable, TheLeanParserReadsEveryLineAlike) {
    LineParseOptions lean;
    // With a limit of zero even the shortest table line counts as a long one, so the whole table
    // runs through the second parser.
    lean.dom_line_limit = 0;
    for (const auto& c : line_cases()) {
        SCOPED_TRACE(c.name);
        expect_records(testing::extract_text(c.codex, c.text, lean), c);
    }
}

// The reference is the joined text read with the stream's default piece size, not the table's
// lists: many cases use the id `m1` on the same day, so their records merge once the texts are
// joined.
TEST_F(LineTable, ReadsTheSameWhateverTheReadSizes) {
    std::string all;
    for (const auto& c : line_cases()) {
        // Codex texts are left out because the joined text is read as Claude's format. Cases that
        // must not be reusable are left out too.
        if (!c.codex && c.reusable) {
            all += c.text;
        }
    }
    const auto whole = testing::extract_text(false, all);
    // One byte at a time cuts inside every marker and escape, seven makes the cuts wander through
    // the lines, and 4096 brings several lines in one read with the last usually cut.
    for (const std::size_t chunk : {1UL, 7UL, 4096UL}) {
        testing::MemoryStream stream(all, chunk);
        const auto pieces = extract_usage_records(false, stream, kNowMs);
        // Stops before the loop can index past the end of a shorter result.
        ASSERT_EQ(pieces.records.size(), whole.records.size()) << chunk;
        for (std::size_t i = 0; i < whole.records.size(); ++i) {
            EXPECT_EQ(pieces.records[i].tokens, whole.records[i].tokens);
        }
    }
}

TEST_F(LineTable, ALastLineWithoutLineFeedCounts) {
    auto line = claude_line("m1", "x", kEarlier, {1, 1});
    // Without the line feed, only the end of the stream closes the line.
    line.pop_back();
    EXPECT_EQ(testing::extract_text(false, line).records.size(), 1U);
}

TEST_F(LineTable, AReadErrorKeepsWhatCameBeforeAndIsNotKept) {
    const auto first = claude_line("m1", "x", kEarlier, {1, 1});
    const auto text = first + claude_line("m2", "x", kEarlier, {1, 1});
    // The stream hands over the first line and three bytes of the second, then fails on the next
    // read. Those three bytes must not become a record, and the first line's record must not be
    // lost.
    testing::MemoryStream stream(text, 65'536, first.size() + 3);
    const auto result = extract_usage_records(false, stream, kNowMs);
    EXPECT_EQ(result.records.size(), 1U);
    EXPECT_TRUE(result.partial);
    EXPECT_FALSE(result.reusable);
}

// A line of exactly 8 MiB with its line feed is parsed; one byte more and it is skimmed, which
// marks the result partial only when the skimmed line looks like a usage line.
TEST_F(LineTable, LinesLongerThanEightMebibytesAreSkimmed) {
    // 8 × 1024 × 1024 bytes, counted with the line feed.
    constexpr std::size_t kLimit = 8'388'608;
    // Gives a valid JSON line of exactly `size` bytes, line feed included, by adding a long last
    // member. `size` must exceed the unpadded line by enough for that member, or the subtraction
    // below wraps around.
    const auto padded_line = [](std::size_t size, bool usage) {
        std::string line =
            usage ? claude_line("m1", "x", kEarlier, {1, 1}) : std::string("{\"a\":1}\n");
        line.pop_back();
        line.pop_back(); // the closing brace
        line += R"(,"pad":")";
        // The 3 stands for the closing quote, the brace and the line feed added next. For
        // `{"a":1}` the text so far is 14 bytes, so size - 17 letters follow and the end brings it
        // to `size`.
        line += std::string(size - line.size() - 3, 'p');
        line += "\"}\n";
        return line;
    };
    // A normal line behind each long one shows that reading picks up again at the right line feed.
    const std::string after = claude_line("m2", "y", kEarlier, {2, 2});

    const auto fits = testing::extract_text(false, padded_line(kLimit, true) + after);
    EXPECT_EQ(fits.records.size(), 2U);
    EXPECT_FALSE(fits.partial);

    // One byte over the limit loses the record of `m1`; only `y` from the following line is left.
    const auto skimmed = testing::extract_text(false, padded_line(kLimit + 1, true) + after);
    ASSERT_EQ(skimmed.records.size(), 1U);
    EXPECT_EQ(*skimmed.records[0].model, "y");
    EXPECT_TRUE(skimmed.partial);
    // A skimmed line would be skimmed again on a second read, so unlike a read error it does not
    // stop the result from being kept.
    EXPECT_TRUE(skimmed.reusable);

    // About 24 MiB without any usage marker: length alone does not make a result partial.
    const auto harmless = testing::extract_text(false, padded_line(3 * kLimit, false) + after);
    EXPECT_EQ(harmless.records.size(), 1U);
    EXPECT_FALSE(harmless.partial);

    // The usage marker only at the very end of a huge line is seen through the tail window.
    std::string tail_usage = "{\"pad\":\"" + std::string(2 * kLimit, 'p') + "\",";
    // `substr(1)` removes the opening brace, so the assistant members continue the object begun
    // with the padding and the whole remains one line, with its markers after 16 MiB of filler.
    tail_usage += claude_line("m3", "z", kEarlier, {1, 1}).substr(1);
    EXPECT_TRUE(testing::extract_text(false, tail_usage + after).partial);
}

TEST_F(LineTable, AFileStopsAtOneHundredThousandRecords) {
    std::string text;
    for (int i = 0; i < 100'000; ++i) {
        // Each report has its own millisecond and an input one higher than the last, so none is
        // dropped as a repeat and every line yields one record. The first counts 10 input tokens,
        // the later ones 1 each.
        text += codex_tokens_line(kEarlier + i, 10 + static_cast<std::uint64_t>(i), 0, 1);
    }
    const auto complete = testing::extract_text(true, text);
    // Exactly at the cap nothing has been lost, so the result is still complete.
    EXPECT_EQ(complete.records.size(), 100'000U);
    EXPECT_FALSE(complete.partial);

    // Input 500,000 lies above the last total of 100,009, so this is a real new report, and it is
    // the one that goes past the cap.
    text += codex_tokens_line(kEarlier + 200'000, 500'000, 0, 1);
    const auto cut = testing::extract_text(true, text);
    EXPECT_EQ(cut.records.size(), 100'000U);
    EXPECT_TRUE(cut.partial);
    // The same file would be cut at the same place again, so the result may be kept although it is
    // partial.
    EXPECT_TRUE(cut.reusable);
}

// Days follow the offset in force at each row's own instant, also across changes of daylight
// saving time: whole hours in Europe, half an hour on Lord Howe Island, and a zone whose clocks
// change at midnight in the middle of a UTC hour.
TEST(LocalDays, FollowTheOffsetOfEachInstant) {
    // POSIX zone strings count offsets westward, so `-5:30` means 5:30 ahead of UTC. In the third
    // zone the spring change at local midnight of 2026-03-29 falls at 18:30 UTC on the 28th, so
    // one offset per UTC hour would give wrong days there.
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "LHST-10:30LHDT-11,M10.1.0,M4.1.0",
                             "XST-5:30XDT-6:30,M3.5.0/0,M10.5.0/0"}) {
        // Must come before the extraction and before `local_date_of`, as both sides of the
        // comparison have to use this zone.
        testing::use_time_zone(zone);
        std::string text;
        std::vector<std::int64_t> instants;
        // Around 2026-03-28, 2026-10-24, 2026-04-04 and 2026-10-03 (UTC).
        for (const std::int64_t day_start :
             {1'774'656'000'000LL, 1'792'800'000'000LL, 1'775'260'800'000LL, 1'790'985'600'000LL}) {
            // Each window covers two days on either side of its start. The step of 7 minutes 13
            // seconds does not divide an hour, so samples drift through the hour and fall on both
            // sides of a change in its middle; each window holds 799 of them.
            for (std::int64_t ms = day_start - 2 * kDayMs; ms < day_start + 2 * kDayMs;
                 ms += 7 * 60'000 + 13'000) {
                // The input total grows by one per line, also where the next window jumps back in
                // time, so each line gives a record and record i belongs to instant i.
                text += codex_tokens_line(ms, 10 + instants.size(), 0, 1);
                instants.push_back(ms);
            }
        }
        // The October instants lie after `kNowMs`; a clock 400 days later keeps them from being
        // refused as future rows. The temporary stream lives until the end of this full
        // expression, which covers the call.
        const auto result = extract_usage_records(
            true, *std::make_unique<testing::MemoryStream>(text), kNowMs + 400 * kDayMs);
        ASSERT_EQ(result.records.size(), instants.size()) << zone;
        for (std::size_t i = 0; i < instants.size(); ++i) {
            ASSERT_EQ(result.records[i].date, local_date_of(instants[i]))
                << zone << " " << instants[i];
        }
    }
}

TEST(TypeMarkers, MatchTheWholeValueInEitherSpacing) {
    EXPECT_TRUE(has_type_marker(R"({"type":"assistant"})", "assistant"));
    EXPECT_TRUE(has_type_marker(R"({"type": "assistant"})", "assistant"));
    // The closing quote is part of the match, so a longer value with the same beginning does not
    // count.
    EXPECT_FALSE(has_type_marker(R"({"type":"assistants"})", "assistant"));
    EXPECT_FALSE(has_type_marker(R"({"type" : "assistant"})", "assistant"));
    // The quote before `type` is part of the match too, which keeps out names that merely end in
    // it.
    EXPECT_FALSE(has_type_marker(R"({"subtype":"assistant"})", "assistant"));
    // The search ignores nesting: a marker inside the payload counts like one at the top.
    EXPECT_TRUE(has_type_marker(R"({"x":1,"payload":{"type":"token_count"}})", "token_count"));
}

// The prefilter's rule read plainly, one search per text, for comparison with the scan that
// looks at many positions at once.
bool plain_prefilter(bool codex, std::string_view line) {
    const auto has = [&](std::string_view text) { return line.find(text) != line.npos; };
    const auto marker = [&](std::string_view name) {
        const std::string value = '"' + std::string(name) + '"';
        // Just these two spellings count: no space or a single space after the colon. Anything
        // else, such as a space before the colon, is refused even though it is valid JSON.
        return has("\"type\":" + value) || has("\"type\": " + value);
    };
    // Session and turn lines pass on one marker, since they carry the provider and model for later
    // reports. An event line needs both of its markers, in any order and at any place.
    if (codex) {
        return marker("session_meta") || marker("turn_context") ||
               (marker("event_msg") && marker("token_count"));
    }
    // An assistant line also needs the quoted word `"usage"`; a cost-state line passes alone
    // because it only marks the result partial.
    return (marker("assistant") && has("\"usage\"")) || marker("cost-state");
}

// Markers at every position of lines of many lengths, so that each falls at every place of the
// blocks the scan compares at once, across their edges and in the last bytes of the line.
TEST(TypeMarkers, PrefilterSeesMarkersAtEveryPosition) {
    // Each entry is a log format with the markers that together make a line pass. The first marker
    // is moved through the filler and the others stay at the end, so one-marker entries also test
    // a match in the last bytes.
    const std::vector<std::pair<bool, std::vector<std::string>>> kinds = {
        {false, {R"("type":"assistant")", R"("usage")"}},
        {false, {R"("type": "cost-state")"}},
        {true, {R"("type":"event_msg")", R"("type": "token_count")"}},
        {true, {R"("type":"turn_context")"}},
    };
    for (const auto& [codex, markers] : kinds) {
        for (std::size_t length = 0; length < 160; length += 7) {
            // `at` may equal `length`, which puts the first marker behind all the filler; length 0
            // tests a line made of markers alone.
            for (std::size_t at = 0; at <= length; ++at) {
                // The first marker at `at`, the others (if any) right at the end.
                std::string line(length, 'x');
                line.insert(at, markers[0]);
                for (std::size_t i = 1; i < markers.size(); ++i) {
                    line += markers[i];
                }
                // The fixed expectation is needed beside the comparison below, which would also
                // hold if both searches missed the marker.
                EXPECT_TRUE(passes_line_prefilter(codex, line)) << line;
                EXPECT_EQ(passes_line_prefilter(codex, line), plain_prefilter(codex, line));
                // A marker with a byte cut out is no marker.
                std::string cut = line;
                // Removes the last letter of the value and keeps its closing quote, so
                // `"assistant"` becomes `"assistan"`: a near match that a block-wise comparison
                // has to reject.
                cut.erase(at + markers[0].size() - 2, 1);
                EXPECT_EQ(passes_line_prefilter(codex, cut), plain_prefilter(codex, cut)) << cut;
            }
        }
    }
}

// The flag chooses the marker set: `turn_context` passes for Codex but not for Claude, even beside
// `"usage"`, and a usage member in a user line is not enough either.
TEST(TypeMarkers, PrefilterNeedsBothCodexEventMarkers) {
    EXPECT_TRUE(
        passes_line_prefilter(true, R"({"type":"event_msg","payload":{"type":"token_count"}})"));
    EXPECT_FALSE(
        passes_line_prefilter(true, R"({"type":"event_msg","payload":{"type":"agent_message"}})"));
    EXPECT_TRUE(passes_line_prefilter(true, R"({"type":"turn_context"})"));
    EXPECT_FALSE(passes_line_prefilter(false, R"({"type":"turn_context","usage":1})"));
    EXPECT_TRUE(passes_line_prefilter(false, R"({"type":"assistant","message":{"usage":{}}})"));
    EXPECT_FALSE(passes_line_prefilter(false, R"({"type":"user","message":{"usage":{}}})"));
}

} // namespace
} // namespace tessaline
