#include "history/json_document.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

std::string nested(std::size_t depth, bool objects) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += objects ? "{\"a\":" : "[";
    }
    text += "1";
    for (std::size_t i = 0; i < depth; ++i) {
        text += objects ? "}" : "]";
    }
    return text;
}

// Logs and extract files nest no deeper than any other JSON the program reads; a small parser
// and a large one (a text past what it keeps) both hold to that.
TEST(JsonDocument, NestingIsCappedAtTheProgramsDepth) {
    const std::pair<std::size_t, bool> cases[] = {
        {1, true},
        {kMaxJsonDepth - 1, true},
        {kMaxJsonDepth, true},
        {kMaxJsonDepth + 1, false},
    };
    for (const std::size_t keep : {std::size_t{1} << 16, std::size_t{0}}) {
        JsonDocumentParser parser(keep);
        for (const bool objects : {false, true}) {
            for (const auto& [depth, accepted] : cases) {
                SCOPED_TRACE(testing::Message()
                             << "depth " << depth << (objects ? " objects" : " arrays") << ", keep "
                             << keep);
                std::string text = nested(depth, objects);
                const std::size_t size = text.size();
                text.append(kJsonPadding, '\0');
                EXPECT_EQ(parser.parse_padded(std::string_view(text).substr(0, size)).has_value(),
                          accepted);
            }
        }
    }
}

} // namespace
} // namespace tessaline
