// Quotas that other tools saved on this computer, read from fixtures that the tests write into a
// temporary home folder: the JetBrains IDEs' quota files, Kiro's state database and Cline's task
// ledgers.

#include "additional/additional_test_support.h"
#include "additional/local/local_reads.h"
#include "additional/local_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

namespace tessaline {
namespace {

using testing::kHourMs;
using testing::kMinuteMs;
using testing::ScopedEnv;
using testing::set_mtime_ms;
using testing::write_file;
namespace fs = std::filesystem;

// Tests place another tool's saved state below home() or config() and read it through the
// dispatch. Times matter twice here: those inside the files decide when a quota ends, and a save
// time decides whether the quota is recent enough to show at all.
class LocalQuotaTest : public testing::AdditionalServiceTest {
protected:
    void SetUp() override {
        testing::use_time_zone("UTC");
        // The files' times are set relative to the test clock, which starts at the real time.
        clock_.set_ms(system_clock().now_ms());
    }

    AdditionalResult read(std::string id) {
        return read_local_or_cli_usage(service(), testing::reader_spec(id, "Tool", "local"));
    }

    std::int64_t now() const { return clock_.now_ms(); }
    fs::path home() const { return dir_.path() / "home"; }
    fs::path config() const { return home() / ".config"; }

    ScopedEnv home_env_{"HOME", (dir_.path() / "home").string()};
    // Cleared so that the readers use .config below the temporary home, which is the folder that
    // config() names. config() itself does not follow the variable.
    ScopedEnv config_env_{"XDG_CONFIG_HOME", std::nullopt};
};

// ---- JetBrains -------------------------------------------------------------------------------

// Escapes text for a double-quoted XML attribute.
std::string attribute_text(std::string_view text) {
    // The quota is JSON and full of double quotes, which would end the attribute early. For
    // example, {"a":1} becomes {&quot;a&quot;:1}. A closing angle bracket needs no escape in an
    // attribute.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Imitates the settings file of the IDE, in which both values are JSON texts inside XML
// attributes. Without a next_refill the option is left out altogether instead of being written
// empty.
std::string quota_xml(const nlohmann::json& quota_info,
                      const std::optional<nlohmann::json>& next_refill = std::nullopt) {
    std::string xml = "<application>\n  <component name=\"AIAssistantQuotaManager2\">\n"
                      "    <option name=\"quotaInfo\" value=\"" +
                      attribute_text(quota_info.dump()) + "\" />\n";
    if (next_refill) {
        xml += "    <option name=\"nextRefill\" value=\"" + attribute_text(next_refill->dump()) +
               "\" />\n";
    }
    return xml + "  </component>\n</application>\n";
}

class JetBrainsTest : public LocalQuotaTest {
protected:
    fs::path quota_file(const std::string& ide) const {
        return config() / "JetBrains" / ide / "options/AIAssistantQuotaManager2.xml";
    }

    void save(const std::string& ide, const std::string& xml, std::int64_t modified_ms) const {
        write_file(quota_file(ide), xml);
        // Must follow the write, which would set the file time to the present. The reader takes
        // this time as the moment the quota was saved, so it decides both the age check and which
        // IDE is newest.
        set_mtime_ms(quota_file(ide), modified_ms);
    }

    // The defaults are deliberately over the allowance: 150 of 100 has to come out as 150 percent,
    // not cut off at 100. The end lies ten days ahead, so a test that wants an expired quota has
    // to replace it.
    nlohmann::json quota(double current = 150, double maximum = 100) const {
        return {{"type", "Available"},
                {"current", current},
                {"maximum", maximum},
                {"until", format_rfc3339_ms(now() + 10 * 24 * kHourMs)}};
    }
};

TEST_F(JetBrainsTest, NewestQuotaFileOfTheIdesIsRead) {
    // The older file belongs to the IDE whose folder sorts last by name and would give 10 percent.
    // Reading 150 percent shows that the choice goes by file time and not by name.
    save("PyCharm2024.3", quota_xml(quota(10, 100)), now() - 2 * kHourMs);
    save("IntelliJIdea2025.1", quota_xml(quota()), now() - kHourMs);
    auto result = read("jetbrains");
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->metrics.size(), 1u);
    EXPECT_EQ(result->metrics[0].label, "Saved IDE allowance");
    EXPECT_EQ(result->metrics[0].used_percent, 150.0);
    EXPECT_EQ(result->metrics[0].reset_at, now() + 10 * 24 * kHourMs);
    EXPECT_FALSE(result->metrics[0].period_minutes);
    // The reading is dated with the time of the file and not with the time of the request, because
    // the quota is no fresher than the IDE's last save.
    EXPECT_EQ(result->fetched_at, now() - kHourMs);
    EXPECT_TRUE(result->cached);
    EXPECT_TRUE(result->warning);
    EXPECT_TRUE(result->amounts.empty());
    EXPECT_EQ(result->notice,
              "Cached quota from the most recently updated JetBrains IDE, at the file "
              "modification time. Refresh AI Assistant in that IDE to update it. Multiple IDE "
              "accounts are not combined.");
}

TEST_F(JetBrainsTest, ConfigFolderFollowsItsVariable) {
    ScopedEnv config("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    // Written below home/.config, since save() does not follow the variable. With the variable
    // set, this valid quota must stay unseen, so the first reading finds no settings.
    save("IntelliJIdea2025.1", quota_xml(quota()), now() - kHourMs);
    const auto unset = read("jetbrains");
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.error().message, "No JetBrains IDE settings were found.");
    const fs::path file =
        dir_.path() / "config/JetBrains/GoLand2025.1/options/AIAssistantQuotaManager2.xml";
    // The same kind of file below the folder that the variable names is found, and its 50 of 100
    // tells it apart from the 150 percent saved above.
    write_file(file, quota_xml(quota(50)));
    set_mtime_ms(file, now() - kMinuteMs);
    auto result = read("jetbrains");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->metrics[0].used_percent, 50.0);
}

// The IDEs save both counts as JSON texts.
TEST_F(JetBrainsTest, CountsSavedAsDecimalTextsAreRead) {
    struct Case {
        nlohmann::json current;
        nlohmann::json maximum;
        double used_percent;
    };
    // Numbers and texts may be mixed, and exponents are allowed: "75" of 300 is 25 percent and 1.5
    // of "3e0" is 50 percent. The last two cases give a zero with a minus sign, once as a text and
    // once as a number.
    for (const auto& c : std::vector<Case>{{"20856.15", "300000", 20856.15 / 300000 * 100},
                                           {"75", 300, 25.0},
                                           {1.5, "3e0", 50.0},
                                           {"-0", "300", 0.0},
                                           {-0.0, 300, 0.0}}) {
        SCOPED_TRACE(c.current.dump() + " of " + c.maximum.dump());
        auto info = quota();
        info["current"] = c.current;
        info["maximum"] = c.maximum;
        save("IntelliJIdea2025.1", quota_xml(info), now() - kMinuteMs);
        auto result = read("jetbrains");
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_DOUBLE_EQ(result->metrics[0].used_percent, c.used_percent);
        // The comparison above treats 0.0 and -0.0 as equal, so the sign needs a check of its own.
        // Otherwise a display could show "-0".
        EXPECT_FALSE(std::signbit(result->metrics[0].used_percent)) << "no negative zero";
    }
}

TEST_F(JetBrainsTest, ResetTimeFallsBackToTheNextRefill) {
    auto info = quota(30, 120);
    // Without its own end time, the quota takes the reset time from the refill option, here an
    // hour ahead. The used share still comes from the quota: 30 of 120 is 25 percent.
    info.erase("until");
    save("WebStorm2025.2",
         quota_xml(info, nlohmann::json{{"next", format_rfc3339_ms(now() + kHourMs)}}),
         now() - kMinuteMs);
    auto refill = read("jetbrains");
    ASSERT_TRUE(refill) << refill.error().message;
    EXPECT_EQ(refill->metrics[0].used_percent, 25.0);
    EXPECT_EQ(refill->metrics[0].reset_at, now() + kHourMs);

    // With neither source the reading still succeeds, and the reset time stays empty instead of
    // being guessed.
    save("WebStorm2025.2", quota_xml(info), now() - kMinuteMs);
    auto none = read("jetbrains");
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_FALSE(none->metrics[0].reset_at);
}

TEST_F(JetBrainsTest, QuotaThatCannotBeTrustedIsRefused) {
    struct Case {
        std::string name;
        std::string xml;
        std::int64_t age_ms;
        std::string message;
    };
    // Counts given as texts must hold exactly one finite decimal number.
    const auto with = [&](const char* member, nlohmann::json value) {
        // Changes one member of an otherwise acceptable quota, so that a refusal can only come
        // from that value.
        auto info = quota();
        info[member] = std::move(value);
        return quota_xml(info);
    };
    const std::string no_usage = "Missing IDE quota usage.";
    const std::string no_allowance = "Missing IDE quota allowance.";
    auto expired = quota();
    // Ended one second ago, while the file itself is a minute old. The quota passes the age check
    // and is refused for its end time alone.
    expired["until"] = format_rfc3339_ms(now() - 1'000);
    const std::string stale =
        "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI "
        "Assistant in your IDE.";
    // The messages follow the stages of reading: file age, document type, XML, attribute text,
    // JSON, then the values. The document type case wraps a quota that is otherwise acceptable, so
    // the declaration itself is what gets refused. The undefined entity passes as XML and fails
    // only when the attribute is decoded.
    const std::vector<Case> cases{
        {"25 hours old", quota_xml(quota()), 25 * kHourMs, stale},
        {"a second in the future", quota_xml(quota()), -1'000, stale},
        {"document type", "<!DOCTYPE application [<!ENTITY x \"1\">]>\n" + quota_xml(quota()),
         kMinuteMs, "External or custom XML entities are not supported."},
        {"not XML", "<application><option name=\"quotaInfo\"", kMinuteMs,
         "The IDE quota XML is invalid."},
        {"unknown entity",
         "<application><option name=\"quotaInfo\" value=\"&custom;\"/></application>", kMinuteMs,
         "The IDE quota attribute cannot be decoded."},
        {"not JSON", "<application><option name=\"quotaInfo\" value=\"{\"/></application>",
         kMinuteMs, "The IDE quota JSON is invalid."},
        {"no quota", "<application><option name=\"other\" value=\"1\"/></application>", kMinuteMs,
         "The IDE has not saved an AI Assistant quota."},
        {"usage as a text with a blank", with("current", "150 "), kMinuteMs, no_usage},
        {"usage as a text with a separator", with("current", "1,500"), kMinuteMs, no_usage},
        {"usage as hexadecimal text", with("current", "0x96"), kMinuteMs, no_usage},
        {"usage as an infinite text", with("current", "Infinity"), kMinuteMs, no_usage},
        {"usage as a negative text", with("current", "-1"), kMinuteMs, no_usage},
        {"usage as an empty text", with("current", ""), kMinuteMs, no_usage},
        {"usage as a boolean", with("current", true), kMinuteMs, no_usage},
        {"no allowance", quota_xml(quota(10, 0)), kMinuteMs, no_allowance},
        {"allowance as a zero text", with("maximum", "0.0"), kMinuteMs, no_allowance},
        {"allowance as a NaN text", with("maximum", "nan"), kMinuteMs, no_allowance},
        {"window over", quota_xml(expired), kMinuteMs,
         "The saved IDE quota window has expired. Refresh AI Assistant in your IDE."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        save("IntelliJIdea2025.1", c.xml, now() - c.age_ms);
        // A second IDE holds a usable quota that is two minutes older. For a bad file one minute
        // old it is three minutes old and would be accepted on its own, so the error shows that
        // the reader does not fall back to another IDE, whose account may differ.
        save("PyCharm2025.1", quota_xml(quota()), now() - 2 * kMinuteMs - c.age_ms);
        auto result = read("jetbrains");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.message);
    }
}

TEST_F(JetBrainsTest, OnlyProductFoldersWithAVersionCount) {
    // None of these names is a known product followed directly by year, dot and number: the first
    // lacks the second part, the second has a hyphen, the third is another product and the last
    // ends in a letter. Their files are valid and recent, so the names alone rule them out.
    for (const char* folder :
         {"PyCharm2024", "PyCharmCE-2024.1", "Fleet2025.1", "IntelliJIdea2025.x"}) {
        save(folder, quota_xml(quota()), now() - kMinuteMs);
    }
    const auto result = read("jetbrains");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "No saved AI Assistant quota was found. Open AI Assistant in your IDE first.");
    // The same product as above without the hyphen. It is found although the four folders that do
    // not count are still there.
    save("PyCharmCE2024.1", quota_xml(quota()), now() - kMinuteMs);
    EXPECT_TRUE(read("jetbrains"));
}

TEST_F(JetBrainsTest, AtMostTwoHundredEntriesAreInspected) {
    for (int entries : {200, 201}) {
        SCOPED_TRACE(entries);
        // The folders of the previous round would otherwise add to the count and spoil the exact
        // limit.
        fs::remove_all(config() / "JetBrains");
        save("IntelliJIdea2025.1", quota_xml(quota()), now() - kMinuteMs);
        // Starts at 1 because the IDE's own folder is the first entry. Folders that belong to no
        // IDE count towards the limit too.
        for (int i = 1; i < entries; ++i) {
            fs::create_directories(config() / "JetBrains" / ("other" + std::to_string(i)));
        }
        auto result = read("jetbrains");
        if (entries == 200) {
            EXPECT_TRUE(result) << result.error().message;
        } else {
            // One entry too many refuses the reading as a whole, even though a valid quota is
            // among the folders.
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message,
                      "Too many IDE settings directories to inspect safely.");
        }
    }
}

// ---- Kiro ------------------------------------------------------------------------------------

class KiroTest : public LocalQuotaTest {
protected:
    fs::path database() const { return config() / "Kiro/User/globalStorage/state.vscdb"; }

    // Puts the whole state into one row, as a JSON text under a single key. Only the main file is
    // removed first, so a test that leaves a log or a FIFO beside it has to clear the folder
    // before calling this again.
    void save_state(const nlohmann::json& usage_state) const {
        fs::remove(database());
        testing::TestDatabase db(database());
        // The conflict rule makes a second insert with the same key replace the row. The
        // write-ahead-log tests rely on it to save a changed quota.
        db.exec("CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)");
        db.put_text("ItemTable", "kiro.kiroAgent",
                    nlohmann::json{{"kiro.resourceNotifications.usageState", usage_state}}.dump());
    }

    // The time is in milliseconds. The reader judges the age of the quota by it, and not by the
    // time of the database file as with the JetBrains IDEs.
    nlohmann::json state(std::int64_t saved_at, nlohmann::json breakdowns) const {
        return {{"timestamp", saved_at}, {"usageBreakdowns", std::move(breakdowns)}};
    }

    // Gives a time relative to the test clock; a negative offset lies in the past.
    std::string in(std::int64_t ms) const { return format_rfc3339_ms(now() + ms); }
};

TEST_F(KiroTest, CreditsTrialAndBonusesOfAFreshSavedQuota) {
    // Three pools survive. Credits give 30 of 120. The trial prefers the precise 5.5 over 99,
    // giving 11 percent of 50. The exhausted bonus still counts as 10 of 10. Left out are a bonus
    // marked expired, an active one past its date, the entry whose resourceType is not CREDIT
    // despite its type member, and credits whose reset time has passed.
    const nlohmann::json breakdowns = {
        {{"resourceType", "CREDIT"},
         {"currentUsage", 30},
         {"usageLimit", 120},
         {"freeTrialInfo",
          {{"freeTrialStatus", "ACTIVE"},
           {"freeTrialExpiry", in(kHourMs)},
           {"currentUsageWithPrecision", 5.5},
           {"currentUsage", 99},
           {"usageLimit", 50}}},
         {"bonuses",
          {{{"status", "EXHAUSTED"},
            {"expiresAt", in(kHourMs)},
            {"currentUsage", 10},
            {"usageLimit", 10}},
           {{"status", "EXPIRED"},
            {"expiresAt", in(kHourMs)},
            {"currentUsage", 1},
            {"usageLimit", 10}},
           {{"status", "ACTIVE"},
            {"expiryDate", in(-1)},
            {"currentUsage", 1},
            {"usageLimit", 10}}}}},
        {{"resourceType", "AGENT_INTERACTIONS"},
         {"type", "CREDIT"},
         {"currentUsage", 1},
         {"usageLimit", 2}},
        {{"resourceType", "CREDIT"},
         {"nextDateReset", in(-1'000)},
         {"currentUsage", 1},
         {"usageLimit", 2}},
    };
    save_state(state(now() - 2 * kMinuteMs, breakdowns));
    const auto before = testing::file_state(database());
    auto result = read("kiro");
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->metrics.size(), 3u);
    EXPECT_EQ(result->metrics[0].label, "Saved credits");
    EXPECT_EQ(result->metrics[0].used_percent, 25.0);
    // The credit pool that counts has no reset date, so none is reported. The date in the third
    // entry belongs to a pool that was dropped and must not leak into this one.
    EXPECT_FALSE(result->metrics[0].reset_at);
    EXPECT_EQ(result->metrics[1].label, "Saved trial credits");
    EXPECT_EQ(result->metrics[1].used_percent, 11.0);
    EXPECT_EQ(result->metrics[1].reset_at, now() + kHourMs);
    EXPECT_EQ(result->metrics[2].label, "Saved bonus credits");
    EXPECT_EQ(result->metrics[2].used_percent, 100.0);
    EXPECT_EQ(result->fetched_at, now() - 2 * kMinuteMs);
    EXPECT_TRUE(result->cached);
    EXPECT_TRUE(result->warning);
    EXPECT_EQ(result->notice,
              "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open "
              "Kiro's account dashboard to update it. No credential read, token refresh or live "
              "request.");
    EXPECT_EQ(testing::file_state(database()), before) << "the database is only read";
}

TEST_F(KiroTest, SavedQuotaMustBeRecentDatedAndUsable) {
    // The outer braces make a list with one pool, since usageBreakdowns is an array. That is also
    // why other tests change the pool through index 0.
    const nlohmann::json credit = {
        {{"resourceType", "CREDIT"}, {"currentUsage", 1}, {"usageLimit", 2}}};
    const std::string stale =
        "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the "
        "account dashboard in Kiro.";
    struct Case {
        std::string name;
        nlohmann::json usage_state;
        std::string message;
    };
    // Three cases fail for their date before the pools matter, as they hold a usable one. The last
    // is dated now but has no pool, and the reader reports an error instead of an allowance of
    // zero.
    const std::vector<Case> cases{
        {"16 minutes old", state(now() - 16 * kMinuteMs, credit), stale},
        {"a second ahead", state(now() + 1'000, credit), stale},
        {"undated",
         {{"usageBreakdowns", credit}},
         "Kiro has no dated saved quota. Open its account dashboard first."},
        {"no credit", state(now(), nlohmann::json::array()),
         "Kiro has no supported unexpired saved quota. No zero allowance was inferred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        save_state(c.usage_state);
        const auto result = read("kiro");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.message);
    }
    // Exactly 15 minutes is still accepted, so the limit belongs to the valid range. The test
    // clock stands still, which makes such an exact check possible.
    save_state(state(now() - 15 * kMinuteMs, credit));
    EXPECT_TRUE(read("kiro"));
    fs::remove(database());
    // Opening a path with SQLite's default flags creates an empty database when there is none. The
    // reading has to fail without leaving such a file in Kiro's folder.
    const auto missing = read("kiro");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No readable Kiro IDE state was found.");
    EXPECT_FALSE(fs::exists(database())) << "a missing database is not created";
}

TEST_F(KiroTest, TrialPoolCountsWhileActiveOrWithoutStatusUntilItExpires) {
    struct Case {
        std::string name;
        nlohmann::json trial;
        bool counted;
    };
    // An empty optional leaves the status member out, while a JSON null writes it with no value.
    // The two must be told apart, because only a missing status may count.
    const auto trial = [&](std::optional<nlohmann::json> status, std::int64_t expiry_in) {
        nlohmann::json pool = {
            {"expiryDate", in(expiry_in)}, {"currentUsage", 10}, {"usageLimit", 50}};
        if (status) {
            pool["freeTrialStatus"] = *status;
        }
        return pool;
    };
    // A pool without a status needs an expiry date that is still ahead, since nothing else shows
    // that the trial is running. A status other than ACTIVE, null included, rules the pool out
    // even when its date is still to come.
    const std::vector<Case> cases{
        {"active", trial("ACTIVE", kHourMs), true},
        {"no status", trial(std::nullopt, kHourMs), true},
        {"no status, expired", trial(std::nullopt, -1'000), false},
        {"no status, no expiry", {{"currentUsage", 10}, {"usageLimit", 50}}, false},
        {"expired status", trial("EXPIRED", kHourMs), false},
        {"null status", trial(nullptr, kHourMs), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Here the pool is stored as freeTrialUsage with an expiryDate, whereas the first Kiro
        // test uses freeTrialInfo with a freeTrialExpiry. Both forms have to be understood.
        save_state(state(now() - kMinuteMs, {{{"resourceType", "CREDIT"},
                                              {"currentUsage", 30},
                                              {"usageLimit", 120},
                                              {"freeTrialUsage", c.trial}}}));
        auto result = read("kiro");
        ASSERT_TRUE(result) << result.error().message;
        // The main credits of 30 out of 120 are present in every case, so a trial that does not
        // count leaves one metric and never an error. A counted trial adds 10 of 50, which is 20
        // percent.
        ASSERT_EQ(result->metrics.size(), c.counted ? 2u : 1u);
        if (c.counted) {
            EXPECT_EQ(result->metrics[1].label, "Saved trial credits");
            EXPECT_EQ(result->metrics[1].used_percent, 20.0);
            EXPECT_EQ(result->metrics[1].reset_at, now() + kHourMs);
        }
    }
}

// A FIFO in the database's place is refused without waiting for a writer.
TEST_F(KiroTest, FifoAtTheDatabasePathIsNotWaitedOn) {
    testing::make_fifo(database());
    service();
    // Opening a FIFO for reading normally blocks until somebody opens it for writing. The bound
    // turns such a hang into a failed test.
    const auto result = testing::read_within_bound(database(), [&] { return read("kiro"); });
    EXPECT_EQ(testing::failure_text(result), "No readable Kiro IDE state was found.");
}

// Kiro keeps its state in write-ahead-log mode. Reading it must leave its folder as it was,
// whether Kiro has closed the database (no log beside it) or still holds it open with changes
// only in its log. The private copy that is read goes away with the read.
TEST_F(KiroTest, WriteAheadLogDatabaseIsReadWithoutAddingFilesBesideIt) {
    // An empty temporary folder of the test's own makes it possible to check at the end that no
    // copy of the state was left behind.
    const fs::path temp = dir_.path() / "tmp";
    fs::create_directories(temp);
    ScopedEnv temp_env("TMPDIR", temp.string());
    nlohmann::json credit = {
        {{"resourceType", "CREDIT"}, {"currentUsage", 30}, {"usageLimit", 120}}};
    save_state(state(now() - kMinuteMs, credit));
    {
        testing::TestDatabase db(database());
        // Switches the existing file over and closes it again. The mode stays in the file, while
        // the log and shared-memory files go away with the last connection.
        db.exec("PRAGMA journal_mode=WAL");
    }
    const fs::path folder = database().parent_path();
    const auto closed_names = testing::file_names_in(folder);
    ASSERT_EQ(closed_names, std::vector<std::string>{"state.vscdb"});
    const auto closed_state = testing::file_state(database());
    auto closed = read("kiro");
    ASSERT_TRUE(closed) << closed.error().message;
    EXPECT_EQ(closed->metrics[0].used_percent, 25.0);
    EXPECT_EQ(testing::file_names_in(folder), closed_names);
    EXPECT_EQ(testing::file_state(database()), closed_state);

    // Stays open until the end of the test, as Kiro would. Closing it would fold the log into the
    // database and remove the situation under test.
    testing::TestDatabase writer(database());
    // Turns off SQLite's automatic transfer from the log, so the change written below cannot reach
    // the main file while this connection is open.
    writer.exec("PRAGMA wal_autocheckpoint=0");
    // The main file still says 30 of 120, the log 60 of 120. A reader that ignored the log would
    // report 25 percent instead of 50.
    credit[0]["currentUsage"] = 60;
    writer.put_text(
        "ItemTable", "kiro.kiroAgent",
        nlohmann::json{{"kiro.resourceNotifications.usageState", state(now(), credit)}}.dump());
    const auto open_names = testing::file_names_in(folder);
    ASSERT_EQ(open_names,
              (std::vector<std::string>{"state.vscdb", "state.vscdb-shm", "state.vscdb-wal"}));
    const auto open_state = testing::file_state(database());
    const auto log_state = testing::file_state(folder / "state.vscdb-wal");
    auto open = read("kiro");
    ASSERT_TRUE(open) << open.error().message;
    EXPECT_EQ(open->metrics[0].used_percent, 50.0) << "the change in the log is read";
    EXPECT_EQ(testing::file_names_in(folder), open_names);
    EXPECT_EQ(testing::file_state(database()), open_state);
    EXPECT_EQ(testing::file_state(folder / "state.vscdb-wal"), log_state);
    // The reading is over at this point, so a private copy made for it below TMPDIR must be gone.
    EXPECT_TRUE(fs::is_empty(temp));
}

// A database that cannot be read says so: one SQLite finds damaged, and one whose log was left
// without its shared-memory file (read from a copy) when the copy is too large or cannot be made.
TEST_F(KiroTest, UnreadableStateSaysWhy) {
    const nlohmann::json credit = {
        {{"resourceType", "CREDIT"}, {"currentUsage", 30}, {"usageLimit", 120}}};
    const auto save_wal = [&] {
        save_state(state(now() - kMinuteMs, credit));
        testing::TestDatabase db(database());
        db.exec("PRAGMA journal_mode=WAL");
    };
    // Kiro's log, holding a change, beside the database without its shared-memory file.
    const auto leave_orphan_log = [&] {
        // A connection that closes normally removes its log, so the log is produced on a copy of
        // the database in another folder and then placed beside the original. It fits there
        // because the copy was identical before the change was written.
        save_wal();
        const fs::path elsewhere = dir_.path() / "elsewhere/state.vscdb";
        fs::remove_all(elsewhere.parent_path());
        fs::create_directories(elsewhere.parent_path());
        fs::copy_file(database(), elsewhere);
        testing::TestDatabase kiro(elsewhere);
        kiro.exec("PRAGMA wal_autocheckpoint=0");
        nlohmann::json logged = credit;
        logged[0]["currentUsage"] = 60;
        kiro.put_text(
            "ItemTable", "kiro.kiroAgent",
            nlohmann::json{{"kiro.resourceNotifications.usageState", state(now(), logged)}}.dump());
        // Must happen while the connection above is still open, since closing it would transfer
        // the change and delete the log.
        fs::copy_file(elsewhere.string() + "-wal", database().string() + "-wal");
    };
    const fs::path run = dir_.path() / "run";
    fs::create_directories(run);
    ScopedEnv run_env("XDG_RUNTIME_DIR", run.string());
    // Declared outside the cases because the lock has to last through the reading, after the
    // function that takes it has returned.
    std::unique_ptr<testing::TestDatabase> held; // Kiro writing
    struct Case {
        std::string name;
        std::function<void()> leave;
        std::string message;
    };
    const std::vector<Case> cases{
        {"damaged",
         [&] {
             save_wal();
             std::fstream file(database(), std::ios::in | std::ios::out | std::ios::binary);
             // The first 100 bytes are SQLite's file header and are left intact, so the file still
             // passes as a database. The damage begins with the first page's own header, right
             // behind it.
             file.seekp(100);
             file << std::string(256, '\x7f');
         },
         "The provider app's database is damaged and cannot be read."},
        {"too large to copy",
         [&] {
             leave_orphan_log();
             // Enlarges the file with zeros without writing that much data. The log beside it is
             // what makes a copy necessary, and so brings the size limit into play.
             fs::resize_file(database(), 64 * 1024 * 1024);
         },
         "The provider app's database is too large to copy for reading. Open and close the app "
         "once, then try again."},
        {"no folder to copy into",
         [&] {
             // Both folders that could take the copy are then pointed at a path that does not
             // exist, so that neither can stand in for the other. The loop's ScopedEnv objects put
             // the old values back afterwards.
             leave_orphan_log();
             ::setenv("XDG_RUNTIME_DIR", (dir_.path() / "missing").c_str(), 1);
             ::setenv("TMPDIR", (dir_.path() / "missing").c_str(), 1);
         },
         "The provider app's database could not be copied for reading: Tessaline's runtime "
         "folder is full or not writable."},
        {"a FIFO for its log",
         [&] {
             // Nobody writes to this FIFO, so opening it as a log would hang. The shared-memory
             // file is created as well, which sets this case apart from a log left on its own.
             save_wal();
             testing::make_fifo(database().string() + "-wal");
             std::ofstream(database().string() + "-shm").put('\0');
         },
         "The provider app's database cannot be read: a file beside it is not a regular file."},
        {"held by Kiro past the busy timeout",
         [&] {
             // The database stays in its default journal mode on purpose. In write-ahead-log mode
             // an exclusive transaction would not keep readers out, and the reading would succeed.
             save_state(state(now() - kMinuteMs, credit));
             held = std::make_unique<testing::TestDatabase>(database());
             held->exec("BEGIN EXCLUSIVE");
         },
         "The provider app's database is busy. Try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the whole folder, as logs and FIFOs from the case before would otherwise lie
        // beside the new database.
        fs::remove_all(database().parent_path());
        ScopedEnv temp("TMPDIR", std::nullopt);
        // Both variables are set before the case prepares its files, because one case overrides
        // them. They are set anew in each round, so that change does not reach the next case.
        ScopedEnv runtime("XDG_RUNTIME_DIR", run.string());
        held.reset();
        c.leave();
        EXPECT_EQ(testing::failure_text(testing::read_within_bound(database().string() + "-wal",
                                                                   [&] { return read("kiro"); })),
                  c.message);
        // A failed reading must clean up too: no partial copy may stay in the runtime folder.
        EXPECT_TRUE(fs::is_empty(run));
    }
    held.reset();
    fs::remove_all(database().parent_path());
    ScopedEnv temp("TMPDIR", std::nullopt);
    // The same leftover log as in the failing cases, now with a small database and a usable
    // runtime folder. This shows that those errors came from size and folder and not from the log
    // itself.
    leave_orphan_log();
    const auto copied = read("kiro");
    ASSERT_TRUE(copied) << copied.error().message;
    EXPECT_EQ(copied->metrics[0].used_percent, 50.0) << "the change in the log is read";
    // SQLite would create a shared-memory file beside a database that it opened in place. Its
    // absence shows that Kiro's folder was left alone.
    EXPECT_EQ(testing::file_names_in(database().parent_path()),
              (std::vector<std::string>{"state.vscdb", "state.vscdb-wal"}));
    EXPECT_TRUE(fs::is_empty(run)) << "the copy goes with the read";
}

// ---- Cline -----------------------------------------------------------------------------------

class ClineTest : public LocalQuotaTest {
protected:
    fs::path legacy_tasks() const { return home() / ".cline/data/tasks"; }
    fs::path extension_tasks() const {
        return config() / "Code/User/globalStorage/saoudrizwan.claude-dev/tasks";
    }

    static nlohmann::json request(std::int64_t ts, nlohmann::json counts) {
        // The counts are a JSON text inside the row, so they are encoded twice by the time the
        // ledger is written.
        return {{"type", "say"}, {"say", "api_req_started"}, {"ts", ts}, {"text", counts.dump()}};
    }

    static void ledger(const fs::path& task, const std::vector<nlohmann::json>& rows) {
        // A ledger is one JSON array and not a file of lines, so it can only be understood when it
        // is read whole.
        write_file(task / "ui_messages.json", nlohmann::json(rows).dump());
    }

    ScopedEnv data_env_{"CLINE_DATA_DIR", std::nullopt};
};

constexpr std::string_view kPartialCline =
    "Partial Cline request history. Aggregated deleted/subagent rows without original request "
    "dates are excluded. No account quota or billing inference.";

TEST_F(ClineTest, RequestRowsOfBothRootsCountOnTheirLocalDay) {
    const std::int64_t t = now() - kMinuteMs;
    // The requests at time t are not simply added up: with the other task that would give 1,885
    // instead of 635. Cache reads are part of the amount, since without them the rows could not
    // reach it. The text row and the request that has only a cost add nothing and do not make the
    // history partial.
    ledger(legacy_tasks() / "task-1",
           {request(t, {{"tokensIn", 100}, {"tokensOut", 20}, {"cacheReads", 500}}),
            request(t, {{"tokensIn", 100}, {"tokensOut", 20}, {"cacheReads", 500}}),
            request(t, {{"tokensIn", 100}, {"tokensOut", 30}, {"cacheReads", 500}}),
            request(t, {{"tokensIn", 10}, {"tokensOut", 0}}),
            {{"type", "say"}, {"say", "text"}, {"ts", t}},
            request(t - 1, {{"cost", 1}})});
    // This request has the same time as those in the other ledger and still counts. The 5 at the
    // end of 635 can only come from here.
    ledger(extension_tasks() / "task-2", {request(t, {{"tokensIn", 5}, {"tokensOut", 0}})});
    auto result = read("cline");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(testing::amount_values(*result),
              (std::vector<std::pair<std::string, double>>{
                  {"Today", 635}, {"Yesterday", 0}, {"Last 30 days", 635}}));
    EXPECT_FALSE(result->warning);
    EXPECT_FALSE(result->cached);
    EXPECT_EQ(result->notice,
              "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate "
              "in this source. No account quota, billing or account ownership inference.");
}

TEST_F(ClineTest, AggregateRowsAloneFailAndBesideRequestsMarkPartial) {
    const nlohmann::json deleted = {{"type", "say"}, {"say", "deleted_api_reqs"}, {"ts", now()}};
    // The row tells that requests were deleted but not on which days they were made, so it cannot
    // be assigned to a day. On its own it leads to an error and not to zeros.
    ledger(legacy_tasks() / "task-1", {deleted});
    const auto alone = read("cline");
    ASSERT_FALSE(alone);
    EXPECT_EQ(alone.error().message,
              "No supported request-level Cline usage was found. Current SDK session formats and "
              "aggregated deleted requests are not inferred as daily usage.");

    // Now one usable request stands beside the aggregate row and a row with a negative count. The
    // result is its 1 + 1 = 2, marked as partial.
    ledger(legacy_tasks() / "task-1",
           {deleted, request(now() - 1, {{"tokensIn", 1}, {"tokensOut", 1}}),
            request(now() - 2, {{"tokensIn", -1}, {"tokensOut", 1}})});
    auto result = read("cline");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(result->warning);
    EXPECT_EQ(result->notice, kPartialCline);
    EXPECT_EQ(result->amounts[2].value, 2);
}

TEST_F(ClineTest, DataFolderVariableReplacesOnlyTheLegacyRoot) {
    // The three ledgers hold 1, 10 and 100 tokens, so the sum tells which of them were read. The
    // expected 110 leaves out the legacy root; 111 would mean that the variable only added a
    // folder.
    ledger(legacy_tasks() / "a", {request(now() - 1, {{"tokensIn", 1}, {"tokensOut", 0}})});
    ledger(extension_tasks() / "b", {request(now() - 1, {{"tokensIn", 10}, {"tokensOut", 0}})});
    ledger(dir_.path() / "data/tasks/c",
           {request(now() - 1, {{"tokensIn", 100}, {"tokensOut", 0}})});
    ScopedEnv data("CLINE_DATA_DIR", (dir_.path() / "data").string());
    auto result = read("cline");
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->amounts[2].value, 110);
}

TEST_F(ClineTest, AtMostAThousandTasksPerRoot) {
    // Each task holds one token, so the amount equals the number of tasks read. Both rounds give
    // 1,000, and only the warning shows that a task was left out. Unlike the JetBrains folder
    // limit, this one does not refuse the reading.
    for (int tasks : {1'000, 1'001}) {
        SCOPED_TRACE(tasks);
        fs::remove_all(legacy_tasks());
        for (int i = 0; i < tasks; ++i) {
            ledger(legacy_tasks() / ("t" + std::to_string(i)),
                   {request(now() - 1, {{"tokensIn", 1}, {"tokensOut", 0}})});
        }
        auto result = read("cline");
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->warning, tasks == 1'001);
        EXPECT_EQ(result->amounts[2].value, 1'000);
    }
}

// Ledgers that cannot be read whole (over the per-ledger limit, or a FIFO without a writer) are
// skipped without waiting: the reading is partial and every other task counts, those of the
// other root included.
TEST_F(ClineTest, UnreadableLedgersAreSkippedAndTheRestCounts) {
    const auto oversized = [&] {
        const fs::path file = legacy_tasks() / "big/ui_messages.json";
        // The file has to exist before it can be resized. Enlarging it to one byte over 16 MiB
        // takes no real writing, and its content does not matter because the size alone rules it
        // out.
        write_file(file, "");
        fs::resize_file(file, 16 * 1024 * 1024 + 1);
    };
    for (const char* kind : {"oversized", "fifo"}) {
        SCOPED_TRACE(kind);
        fs::remove_all(home());
        // Shares its root with the unreadable ledger, while the next one lies in the other root.
        // The expected 1 + 10 = 11 therefore shows that neither root is given up because of one
        // bad task.
        ledger(legacy_tasks() / "small", {request(now() - 1, {{"tokensIn", 1}, {"tokensOut", 0}})});
        ledger(extension_tasks() / "other",
               {request(now() - 1, {{"tokensIn", 10}, {"tokensOut", 0}})});
        const fs::path fifo = legacy_tasks() / "fifo/ui_messages.json";
        if (std::string_view(kind) == "fifo") {
            testing::make_fifo(fifo);
        } else {
            oversized();
        }
        service();
        // Opening the FIFO in the ordinary way would wait for a writer that never comes, so the
        // reading runs under a time bound. In the oversized round there is no file at this path.
        auto result = testing::read_within_bound(fifo, [&] { return read("cline"); });
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->amounts[2].value, 11);
        EXPECT_TRUE(result->warning);
        EXPECT_EQ(result->notice, kPartialCline);
    }
}

} // namespace
} // namespace tessaline
