/*
 * Checks when the updater counts as enabled and which content type an asset path is served with.
 * Both are tables of inputs and answers. The updater check takes the plugin configuration and a
 * reader function, and both must agree before it says yes.
 */
#include "shell/app_context.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline::shell {
namespace {

// With this reader the checks on the section alone decide the answer; with the next one the
// reader's refusal does.
const auto accepts = [](const nlohmann::json&) { return true; };
const auto refuses = [](const nlohmann::json&) { return false; };

// One endpoint that is not an HTTPS text disables the whole section, however good the others are,
// and a key made only of white space counts as no key.
TEST(UpdaterEnabledTest, NeedsAKeyAndHttpsEndpointsAndTheUpdatersOwnApproval) {
    struct Case {
        std::string name;
        std::string plugins;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"complete section", R"({"updater":{"pubkey":"a2V5","endpoints":["https://d.example/l"]}})",
         true},
        {"endpoint exactly https://", R"({"updater":{"pubkey":"k","endpoints":["https://"]}})",
         true},
        {"no updater section", R"({})", false},
        {"section not an object", R"({"updater":["https://d.example/l"]})", false},
        {"empty section", R"({"updater":{}})", false},
        {"key of spaces, tabs and line breaks",
         R"({"updater":{"pubkey":" \t\n\r ","endpoints":["https://d.example/l"]}})", false},
        {"key of Unicode white space only",
         "{\"updater\":{\"pubkey\":\"\u3000\u00a0\",\"endpoints\":[\"https://d.example/l\"]}}",
         false},
        {"key not a text", R"({"updater":{"pubkey":1,"endpoints":["https://d.example/l"]}})",
         false},
        {"no endpoints", R"({"updater":{"pubkey":"k"}})", false},
        {"empty endpoints", R"({"updater":{"pubkey":"k","endpoints":[]}})", false},
        {"an endpoint not a text",
         R"({"updater":{"pubkey":"k","endpoints":["https://d.example/l",7]}})", false},
        {"one plain-HTTP endpoint beside good ones",
         R"({"updater":{"pubkey":"k","endpoints":["https://d.example/l","http://d.example/l"]}})",
         false},
        {"an endpoint shorter than its prefix",
         R"({"updater":{"pubkey":"k","endpoints":["https:/"]}})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(updater_enabled(nlohmann::json::parse(c.plugins), accepts), c.enabled) << c.name;
    }
    // The section is the one the first row accepts, so only the reader can turn the answer to
    // false.
    EXPECT_FALSE(updater_enabled(nlohmann::json::parse(cases.front().plugins), refuses))
        << "the updater's own reader has the last word";
}

// The reader accepts, so the false must come from the default context's own configuration.
TEST(UpdaterEnabledTest, TheDefaultContextConfiguresNoUpdater) {
    EXPECT_FALSE(updater_enabled(build_application_context({}).plugins, accepts));
}

// Only a dot inside the last path segment, after at least one character, starts an extension:
// "/.js" is a bare dot name, and in "/assets.js/file" the dot belongs to the folder.
TEST(AssetContentTypeTest, FollowsTheExtensionAndServesUnknownKindsAsBytes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "text/html"},
        {"/assets/index-sRPTM-2i.js", "text/javascript"},
        {"/assets/index-6b7dT5xl.css", "text/css"},
        {"/mark.svg", "image/svg+xml"},
        {"/assets/jetbrains-CFiDcZLn.ico", "image/x-icon"},
        {"/assets/THIRD_PARTY_NOTICES-Bknq_Efv.txt", "text/plain"},
        {"/assets/data.bin", "application/octet-stream"},
        {"/.js", "application/octet-stream"},
        {"/assets.js/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(asset_content_type(path), type) << path;
    }
}

} // namespace
} // namespace tessaline::shell
