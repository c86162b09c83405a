#include "support/hash.h"

#include <gtest/gtest.h>
#include <vector>

namespace tessaline {
namespace {

TEST(Sha256, KnownVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // A zero byte inside the input is hashed, not taken as the end.
        {std::string("claude-account\0id", 17),
         "91b169519e49b1f7254841155b1a144919b66a4a5909068ef601fb601a9c266b"},
    };
    for (const auto& [input, hex] : cases) {
        SCOPED_TRACE(input.substr(0, 20));
        EXPECT_EQ(sha256_hex(input), hex);
        EXPECT_EQ(hex_lower(sha256_digest(input)), hex);
        const std::vector<std::uint8_t> bytes(input.begin(), input.end());
        EXPECT_EQ(sha256_digest(bytes), sha256_digest(input));
    }
}

TEST(HexLower, TwoLowerCaseDigitsPerByte) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
    EXPECT_EQ(hex_lower(bytes), "000fa0ff5c");
    EXPECT_EQ(hex_lower({}), "");
}

TEST(Base64, RoundTripsTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\x00\x10", 4), "+/8AEA=="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(base64_decode(text), bytes) << text;
    }
}

TEST(Base64, DecodeRefusesAnythingButCanonicalText) {
    const char* refused[] = {
        "Zg",           // padding missing
        "Zg=",          // length not a multiple of four
        "Zm9vY",        // likewise
        "Zh==",         // leftover bits not zero
        "Zm9=",         // likewise
        "Z===",         // three padding characters
        "====",         // padding only
        "Zg==Zg==",     // padding inside the text
        "Zm=v",         // likewise
        "Zm9v\n",       // white space
        " Zm9v",        // likewise
        "-_8A",         // URL-safe alphabet
        "Zm9v\xc3\xa9", // not ASCII
    };
    for (const char* text : refused) {
        EXPECT_EQ(base64_decode(text), std::nullopt) << text;
    }
}

TEST(Base64Url, PaddingOptionalOtherwiseStrict) {
    const std::pair<std::string, std::string> accepted[] = {
        {"", ""},
        {"Zg", "f"},
        {"Zg==", "f"},
        {"Zm8", "fo"},
        {"Zm8=", "fo"},
        {"-_8AEA", std::string("\xfb\xff\x00\x10", 4)},
        {"eyJzdWIiOiJ1c2VyLTEifQ", R"({"sub":"user-1"})"},
    };
    for (const auto& [text, bytes] : accepted) {
        EXPECT_EQ(base64url_decode(text), bytes) << text;
    }
    const char* refused[] = {
        "Z",     // a single character cannot carry a byte
        "Zm9vY", // likewise after full groups
        "Zg=",   // padding present but not canonical
        "Zg===", // likewise
        "Zm8==", // likewise
        "Zh",    // leftover bits not zero
        "+/8A",  // standard alphabet
        "Zg.a",  // a token separator
    };
    for (const char* text : refused) {
        EXPECT_EQ(base64url_decode(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace tessaline
