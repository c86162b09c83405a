/*
 * Checks the helpers that edit and read an environment held as a list of "KEY=value" strings, and
 * that the snapshot of the process's own environment stays fixed after its first use.
 */
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessaline {
namespace {

using Env = std::vector<std::string>;

TEST(ChildEnvironment, SetRemoveAndGet) {
    struct Case {
        std::string name;
        Env before;
        std::string key;
        std::optional<std::string> value; // none: remove
        Env after;
    };
    // An entry without an equals sign belongs to no key: setting PATH leaves the bare "PATH" where
    // it is and appends "PATH=/bin".
    const std::vector<Case> cases{
        {"set appends a new key", {"A=1"}, "B", "2", {"A=1", "B=2"}},
        {"set replaces in place", {"A=1", "B=2", "C=3"}, "B", "x", {"A=1", "B=x", "C=3"}},
        {"set drops later duplicates", {"B=1", "A=1", "B=2"}, "B", "3", {"B=3", "A=1"}},
        {"set keeps an empty value", {"A=1"}, "A", "", {"A="}},
        {"a longer or shorter key is another key",
         {"PATHX=1", "PAT=2", "PATH"},
         "PATH",
         "/bin",
         {"PATHX=1", "PAT=2", "PATH", "PATH=/bin"}},
        {"remove drops every entry of the key",
         {"K=1", "KEY=2", "K=3", "L=4"},
         "K",
         std::nullopt,
         {"KEY=2", "L=4"}},
        {"remove of a missing key changes nothing", {"A=1"}, "B", std::nullopt, {"A=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Env env = c.before;
        if (c.value) {
            env_set(env, c.key, *c.value);
        } else {
            env_remove(env, c.key);
        }
        EXPECT_EQ(env, c.after);
        // One check serves both branches: a set key reads back its new value, even an empty one,
        // and a removed key reads back as none.
        EXPECT_EQ(env_get(env, c.key), c.value);
    }
}

TEST(ChildEnvironment, GetTakesTheFirstEntryAndKeepsEqualsSignsInTheValue) {
    // The bare "A" is passed over, and "A=x=y" splits at its first equals sign, giving "x=y".
    Env env{"A", "A=x=y", "A=z"};
    EXPECT_EQ(env_get(env, "A"), "x=y");
    EXPECT_EQ(env_get(env, "B"), std::nullopt);
}

TEST(ChildEnvironment, SnapshotIsTakenOnceAndLaterChangesDoNotReachIt) {
    const Env first = environment_snapshot();
    // Must come after the first snapshot, or the probe could be part of it.
    ASSERT_EQ(::setenv("TESSALINE_SNAPSHOT_PROBE", "late", 1), 0);
    EXPECT_EQ(environment_snapshot(), first);
    EXPECT_EQ(env_get(environment_snapshot(), "TESSALINE_SNAPSHOT_PROBE"), std::nullopt);
    ::unsetenv("TESSALINE_SNAPSHOT_PROBE");
}

} // namespace
} // namespace tessaline
