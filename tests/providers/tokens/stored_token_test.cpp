/*
 * Checks how an account token is written to and read from its saved JSON record, and how a pasted
 * token and its account id are checked before that. The writing and reading tests pin the exact
 * text produced and the deviations a reader tolerates. The validation tests feed in raw user input
 * and expect either a cleaned token or a specific message. Tokens that carry claims are built by
 * the helpers at the top, so the account id lookup has a payload to decode.
 */
#include "providers/tokens/stored_token.h"

#include "support/hash.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tessaline {
namespace {

constexpr std::string_view kInvalidToken =
    "Enter a valid account access token without spaces or line breaks.";
constexpr std::string_view kNeedsAccountId =
    "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access "
    "token.";
constexpr std::string_view kBadAccountId = "The ChatGPT account ID is not valid.";

// A token whose payload (second piece) is `claims`, base64url without padding.
std::string token_with_claims(const nlohmann::json& claims) {
    // dump() gives compact JSON, and the encoder uses the standard alphabet, which the next steps
    // turn into the URL form.
    std::string payload = base64_encode(claims.dump());
    for (char& c : payload) {
        // Base64url differs from base64 in two characters: + becomes - and / becomes _.
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    // Padding is one or two = signs, or none. The 11 bytes of {"sub":"u"} encode to 16 characters
    // with one =, which leaves 15.
    while (payload.ends_with('=')) {
        payload.pop_back();
    }
    // The outer pieces are fixed text and no signature is computed, so these tokens suit code that
    // reads the payload without verifying it.
    return "eyJhbGciOiJub25lIn0." + payload + ".c2ln";
}

// The account id sits one level down, in an object under the URL-like key. An empty id is still
// written as a claim, which is not the same as having none.
std::string codex_token(std::string_view account_id) {
    return token_with_claims(
        {{"https://api.openai.com/auth", {{"chatgpt_account_id", account_id}}}, {"sub", "u"}});
}

// The results are compared as text, so the order of members and the absence of white space are
// part of what is checked.
TEST(StoredToken, WritesMembersInTheirOrderWithAccountIdAlwaysAndGenerationOnlyWhenGiven) {
    const std::string generation = "0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b";
    // The quote inside the token must come out escaped, or it would end the JSON string early.
    EXPECT_EQ(
        serialize_stored_token({"codex", {"tok\"en", "acct-1"}, generation}),
        R"({"provider":"codex","credential":{"access_token":"tok\"en","account_id":"acct-1"},)"
        R"("generation":"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b"})");
    // The two empty optionals are written differently: account_id appears as null, while
    // generation is left out.
    EXPECT_EQ(serialize_stored_token({"cursor", {"tok", std::nullopt}, std::nullopt}),
              R"({"provider":"cursor","credential":{"access_token":"tok","account_id":null}})");
    // Text that could not be written without changing the token is refused.
    EXPECT_FALSE(serialize_stored_token({"cursor", {"t\xFFk", std::nullopt}, std::nullopt}));
}

TEST(StoredToken, ReadsRecordsStrictly) {
    // The two values that the readable records must produce, one with every optional member and
    // one with none.
    const StoredToken full{"codex", {"tok", "acct"}, "g"};
    const StoredToken bare{"cursor", {"tok", std::nullopt}, std::nullopt};
    // Member order, surrounding white space and unknown members do not matter, and null means the
    // same as absent for the account id and the generation. A repeated name makes the record
    // unreadable at either level, even for an unknown member such as "x", as do a wrong type, a
    // missing provider or token, and text after the closing brace.
    const std::pair<std::string, std::optional<StoredToken>> cases[] = {
        {R"({"provider":"codex","credential":{"access_token":"tok","account_id":"acct"},"generation":"g"})",
         full},
        {R"( {"generation":"g","credential":{"account_id":"acct","access_token":"tok"},"provider":"codex"} )"
         "\n",
         full},
        {R"({"provider":"cursor","credential":{"access_token":"tok"}})", bare},
        {R"({"provider":"cursor","credential":{"access_token":"tok","account_id":null},"generation":null})",
         bare},
        {R"({"provider":"cursor","credential":{"access_token":"tok","x":[1]},"extra":{"y":2}})",
         bare},
        // Unreadable records.
        {R"({"provider":"cursor","provider":"codex","credential":{"access_token":"tok"}})",
         std::nullopt},
        {R"({"provider":"cursor","credential":{"access_token":"a","access_token":"b"}})",
         std::nullopt},
        {R"({"provider":"cursor","credential":{"access_token":"tok"},"x":1,"x":2})", std::nullopt},
        {R"({"credential":{"access_token":"tok"}})", std::nullopt},
        {R"({"provider":"cursor"})", std::nullopt},
        {R"({"provider":"cursor","credential":{}})", std::nullopt},
        {R"({"provider":1,"credential":{"access_token":"tok"}})", std::nullopt},
        {R"({"provider":"cursor","credential":"tok"})", std::nullopt},
        {R"({"provider":"cursor","credential":{"access_token":"tok","account_id":5}})",
         std::nullopt},
        {R"({"provider":"cursor","credential":{"access_token":"tok"},"generation":false})",
         std::nullopt},
        {R"({"provider":"cursor","credential":{"access_token":"tok"}} x)", std::nullopt},
        {R"(["cursor"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [data, expected] : cases) {
        SCOPED_TRACE(data);
        EXPECT_EQ(parse_stored_token(data), expected);
    }
}

// The shape is 36 characters, each a hex digit of either case or a hyphen. Where the hyphens stand
// is not checked, so 36 hyphens pass, while a single "g" in an otherwise good tag fails.
TEST(StoredToken, GenerationTagShape) {
    const std::pair<std::string, bool> cases[] = {
        {"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b", true},
        {"0F9C1A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B", true},
        {"0f9c1a2b3c4d4e5f8a9b0c1d2e3f4a5b0000", true}, // no hyphens
        {std::string(36, '-'), true},
        {"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5", false},   // 35
        {"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5b0", false}, // 37
        {"0f9c1a2b-3c4d-4e5f-8a9b-0c1d2e3f4a5g", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(is_generation_tag(text), valid);
    }
}

TEST(ValidateAccountToken, CleansAndChecksPastedTokens) {
    // Sits exactly on the limit; one case accepts it and another adds a single byte and is
    // refused.
    const std::string long_token(kMaxAccountTokenBytes, 'a');
    // The kind decides what happens to the account id. Cursor discards a given id, while Codex
    // needs one: from the argument after trimming, or else from the token's payload. An id that is
    // missing and an id that is present but malformed give different messages, so the empty claim
    // in a payload counts as malformed.
    struct Case {
        const char* name;
        CoreProvider kind;
        std::string token;
        std::optional<std::string> account_id;
        std::expected<AccountToken, std::string> expected;
    };
    const auto refused = [](std::string_view text) { return std::unexpected(std::string(text)); };
    // The bytes C2 A0 are a no-break space in UTF-8. It is trimmed at the ends like other white
    // space but refused inside a token. The literal is split after \xA0 because the B of "Bearer"
    // is a hex digit and would be taken into the escape. The NUL case passes the length 6, since a
    // plain C string would stop at "to" and turn into a valid token.
    const Case cases[] = {
        {"Claude is refused", CoreProvider::Claude, "tok", std::nullopt,
         refused("Claude subscription tokens are not supported. Use its optional local history "
                 "connection.")},
        {"bearer prefix and white space go", CoreProvider::Cursor,
         " \xC2\xA0"
         "Bearer  tok \n",
         std::nullopt, AccountToken{"tok", std::nullopt}},
        {"a lower-case prefix stays and its space is refused", CoreProvider::Cursor, "bearer tok",
         std::nullopt, refused(kInvalidToken)},
        {"empty", CoreProvider::Cursor, " \t", std::nullopt, refused(kInvalidToken)},
        {"the longest token", CoreProvider::Cursor, long_token, std::nullopt,
         AccountToken{long_token, std::nullopt}},
        {"one byte too long", CoreProvider::Cursor, long_token + "a", std::nullopt,
         refused(kInvalidToken)},
        {"an inner no-break space", CoreProvider::Cursor, "to\xC2\xA0ken", std::nullopt,
         refused(kInvalidToken)},
        {"a C1 control character", CoreProvider::Cursor, "to\xC2\x80ken", std::nullopt,
         refused(kInvalidToken)},
        {"a NUL byte", CoreProvider::Cursor, std::string("to\0ken", 6), std::nullopt,
         refused(kInvalidToken)},
        {"an API key", CoreProvider::Codex, "sk-proj-abc", "acct",
         refused("Enter an account access token, not an API key.")},
        {"Cursor drops an account id", CoreProvider::Cursor, "tok", "acct",
         AccountToken{"tok", std::nullopt}},
        {"a given Codex id is trimmed", CoreProvider::Codex, "tok", " acct_1-A ",
         AccountToken{"tok", "acct_1-A"}},
        {"a blank id counts as none and the payload's is taken", CoreProvider::Codex,
         codex_token("from-claim"), "   ", AccountToken{codex_token("from-claim"), "from-claim"}},
        {"no id and no payload", CoreProvider::Codex, "opaque", std::nullopt,
         refused(kNeedsAccountId)},
        {"a payload without the claim", CoreProvider::Codex, token_with_claims({{"sub", "u"}}),
         std::nullopt, refused(kNeedsAccountId)},
        {"a given id of 257 bytes", CoreProvider::Codex, "tok", std::string(257, 'a'),
         refused(kBadAccountId)},
        {"a given id of 256 bytes", CoreProvider::Codex, "tok", std::string(256, 'a'),
         AccountToken{"tok", std::string(256, 'a')}},
        {"a given id with a dot", CoreProvider::Codex, "tok", "acct.1", refused(kBadAccountId)},
        {"an empty id in the payload", CoreProvider::Codex, codex_token(""), std::nullopt,
         refused(kBadAccountId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view points into the string held by the table row, which outlives the call.
        const auto id =
            c.account_id ? std::optional<std::string_view>(*c.account_id) : std::nullopt;
        EXPECT_EQ(validate_account_token(c.kind, c.token, id), c.expected);
    }
}

// Covers the lookup alone, without the checks of validate_account_token. A given id is therefore
// returned with its spaces, where validation would trim it.
TEST(ResolveCodexAccountId, ReadsTheClaimOfTheSecondPiece) {
    const nlohmann::json claim = {{"https://api.openai.com/auth", {{"chatgpt_account_id", "a"}}}};
    const std::string payload_token = token_with_claims(claim);
    // Cuts out the text between the first and the last dot. For "aa.bbb.cc" the dots are at 2 and
    // 6, so it takes 6 - 2 - 1 = 3 characters from position 3. This works because base64url text
    // contains no dots.
    const std::string payload = payload_token.substr(
        payload_token.find('.') + 1, payload_token.rfind('.') - payload_token.find('.') - 1);
    // The second piece alone matters: the first may be anything, and further pieces are ignored.
    // The lookup gives no id, and no error, when the payload is not an object, the id is a number,
    // the outer claim is a string, or the two names are joined into one flat key. "[1]" is three
    // bytes and encodes without padding, so that case fails on its JSON type and not on the
    // encoding.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {payload_token, "a"},
        {"x." + payload, "a"},          // two pieces
        {"x." + payload + "==", "a"},   // stray padding
        {"x." + payload + ".y.z", "a"}, // more pieces
        {"x.!!!.y", std::nullopt},      // not base64url
        {"x." + base64_encode("[1]") + ".y", std::nullopt},
        {token_with_claims({{"https://api.openai.com/auth", {{"chatgpt_account_id", 7}}}}),
         std::nullopt},
        {token_with_claims({{"https://api.openai.com/auth", "a"}}), std::nullopt},
        {token_with_claims({{"https://api.openai.com/auth/chatgpt_account_id", "a"}}),
         std::nullopt},
    };
    for (const auto& [token, expected] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(resolve_codex_account_id(std::nullopt, token), expected);
    }
    // A given id wins without the token being looked at.
    EXPECT_EQ(resolve_codex_account_id(" given ", "opaque"), " given ");
}

} // namespace
} // namespace tessaline
