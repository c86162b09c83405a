#include "support/platform_texts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tessaline {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = TESSALINE_SOURCE_DIR;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted texts of a C++ source or a JSON document; comments, included file names and
// character literals are left out, escapes kept as written.
std::vector<std::string> string_literals(std::string_view text) {
    const auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.substr(at, 8) == "#include") {
            at = text.find('\n', at); // a file name, not a text
        } else if (text.substr(at, 2) == "//") {
            at = text.find('\n', at);
        } else if (text.substr(at, 2) == "/*") {
            at = text.find("*/", at + 2);
            at = at == std::string_view::npos ? at : at + 2;
        } else if (text[at] == '\'' && (at == 0 || !word(text[at - 1]))) {
            // A character literal; after a digit it is a digit separator.
            for (++at; at < text.size() && text[at] != '\''; ++at) {
                at += text[at] == '\\' ? 1 : 0;
            }
            ++at;
        } else if (text[at] == '"' && at > 0 && text[at - 1] == 'R') {
            const std::size_t open = text.find('(', at);
            const std::string close = ")" + std::string(text.substr(at + 1, open - at - 1)) + "\"";
            const std::size_t end = text.find(close, open);
            found.emplace_back(text.substr(open + 1, end - open - 1));
            at = end == std::string_view::npos ? end : end + close.size();
        } else if (text[at] == '"') {
            std::string literal;
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\' && at + 1 < text.size()) {
                    literal += text[at++];
                }
                literal += text[at];
            }
            found.push_back(std::move(literal));
            ++at;
        } else {
            ++at;
        }
    }
    return found;
}

TEST(PlatformTexts, TheHeaderHoldsTheTablesEnglishTexts) {
    const auto table =
        nlohmann::json::parse(read_text(kSourceDir / "src/support/platform_texts.json"));
    ASSERT_EQ(platform_text::all.size(), table.size());
    for (const auto& [name, text] : platform_text::all) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(table.contains(name));
        EXPECT_EQ(text, table[std::string(name)]["en"].get<std::string>());
    }
}

// A Linux user must not read of macOS, its Keychain, Finder, System Settings, Login Items or
// "this Mac": every text the core, the shell or the catalog sends is a quoted text of src/.
TEST(PlatformTexts, NoTextOfTheProgramNamesAFacilityOfAnotherSystem) {
    const std::regex foreign(R"(macos|keychain|finder|system settings|login items|\bthis mac\b)",
                             std::regex::icase);
    std::size_t texts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / "src")) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() ||
            (extension != ".cpp" && extension != ".h" && extension != ".json")) {
            continue;
        }
        for (const auto& literal : string_literals(read_text(entry.path()))) {
            ++texts;
            EXPECT_FALSE(std::regex_search(literal, foreign))
                << fs::relative(entry.path(), kSourceDir).string() << ": \"" << literal << "\"";
        }
    }
    EXPECT_GT(texts, 2'000U) << "the sources were not found under " << kSourceDir;
}

} // namespace
} // namespace tessaline
