/*
 * Pins the fingerprint functions to exact digests and checks which identity each one draws from a
 * token or sign-in file. Fixed SHA-256 values hold the byte layouts in place, and later tests
 * compare against the already pinned fingerprint_token and fingerprint_labeled_value. The JWT
 * cases cover the subject decoding whose result the Cursor fingerprint of a subject-bearing token
 * must match. The Codex cases write an auth.json into a fresh folder and check both the order of
 * preference and the inputs that give no fingerprint.
 */
#include "providers/fingerprints.h"

#include "fixtures/temp_dir.h"
#include "support/hash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace tessaline {
namespace {

using testing::TempDir;

// Digests below were computed outside the program (printf ... | sha256sum) over the exact
// layouts, so a change of layout shows here and not first in users' discarded cache files.
std::string hex(const Fingerprint& digest) {
    return hex_lower(digest);
}

// Builds "<header>.<payload>.<signature>" with the payload as unpadded base64url.
std::string jwt_with_payload(const std::string& json) {
    // Standard base64 becomes the URL-safe form: '+' and '/' are swapped for '-' and '_', then the
    // trailing '=' signs are cut. If nothing but padding were left, find_last_not_of would return
    // npos, and npos + 1 wraps to 0, so the whole text would be erased.
    std::string payload = base64_encode(json);
    std::replace(payload.begin(), payload.end(), '+', '-');
    std::replace(payload.begin(), payload.end(), '/', '_');
    payload.erase(payload.find_last_not_of('=') + 1);
    return "eyJhbGciOiJub25lIn0." + payload + ".c2ln";
}

// The token's length goes first as eight big-endian bytes, which keeps the token and account id
// apart without a separator: "abc" with account "x" starts with length 3, while the token "abcx"
// alone would start with length 4.
TEST(FingerprintLayouts, HashTheExactBytes) {
    // "jwt-subject" 0x00 "abc": 15 bytes.
    EXPECT_EQ(hex(fingerprint_labeled_value("jwt-subject", "abc")),
              "1ecf0fd7dce39be0fabb4006ef21c4149663b3bc79c9102d9088283d5fc989ac");
    // 00 00 00 00 00 00 00 03 "abc": 11 bytes.
    EXPECT_EQ(hex(fingerprint_token("abc")),
              "c3494ca1a2cf8eeb8a11ded316fb55b83c3bbbedb6313cd50415251e5d09e12f");
    EXPECT_EQ(fingerprint_credential("abc", std::nullopt), fingerprint_token("abc"));
    // The 11 bytes followed by "x", with no separator.
    EXPECT_EQ(hex(fingerprint_credential("abc", "x")),
              "58573a561ca67e4a176e6e54cee8ff5a8d484ac1d61620bf785bad829dfa8e60");
    // An empty account id adds no bytes.
    EXPECT_EQ(fingerprint_credential("abc", ""), fingerprint_token("abc"));
}

TEST(FingerprintLayouts, LiveSignInsPreferTheirAccountIdentity) {
    EXPECT_EQ(hex(claude_sign_in_fingerprint("token", std::string("uuid-1"))),
              "3a3a5e29d9d856c971ec344d778c0cd624fbad9574d5027f3c6d824de133b442");
    // Without an account id the digest falls back to the token itself, so it then changes whenever
    // the token does.
    EXPECT_EQ(claude_sign_in_fingerprint("abc", std::nullopt), fingerprint_token("abc"));

    // The digest depends on the subject alone, so another token for "user-7" gives the same
    // fingerprint. Text without a subject to read, like "abc" below, is hashed as a plain token.
    EXPECT_EQ(cursor_sign_in_fingerprint("eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyLTcifQ.c2ln"),
              fingerprint_labeled_value("jwt-subject", "user-7"));
    EXPECT_EQ(cursor_sign_in_fingerprint("abc"), fingerprint_token("abc"));
}

TEST(DecodeJwtSubject, ReadsOnlyAWellFormedSubject) {
    // These two sit on either side of the longest accepted subject. The 513-byte one makes a JSON
    // payload of only 523 bytes, far below the payload limit, so the subject's own length is what
    // gets it refused.
    const std::string subject_512(512, 's');
    const std::string subject_513(513, 's');
    struct Case {
        const char* name;
        std::string token;
        std::optional<std::string> subject;
    };
    // The 16 KiB limit applies to the encoded text: the oversized case holds 18 + 12,300 + 2 =
    // 12,320 bytes of JSON, which is below 16,384, but encodes to 16,427 characters. The
    // leftover-bits case ends in 'R' where the valid payload ends in 'Q'. Only the top two bits of
    // that last character carry data, and 'R' sets one of the four that must be zero.
    const Case cases[] = {
        {"plain", "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyLTcifQ.c2ln", "user-7"},
        {"padding removed first", "h.eyJzdWIiOiJ1c2VyLTcifQ==.s", "user-7"},
        {"url-safe alphabet", "h.eyJzdWIiOiI_Pj8ifQ.s", "?>?"},
        {"empty header and signature", ".eyJzdWIiOiJhYmMifQ.", "abc"},
        {"512-byte subject", jwt_with_payload(R"({"sub":")" + subject_512 + R"("})"), subject_512},
        {"513-byte subject", jwt_with_payload(R"({"sub":")" + subject_513 + R"("})"), std::nullopt},
        {"empty subject", "h.eyJzdWIiOiIifQ.s", std::nullopt},
        {"numeric subject", "h.eyJzdWIiOjV9.s", std::nullopt},
        {"three dots", "h.eyJzdWIiOiJ1c2VyLTcifQ.s.x", std::nullopt},
        {"one dot", "h.eyJzdWIiOiJ1c2VyLTcifQ", std::nullopt},
        {"trailing data after the JSON", "h.eyJzdWIiOiJ4In0gMQ.s", std::nullopt},
        {"leftover bits not zero", "h.eyJzdWIiOiJhYmMifR.s", std::nullopt},
        {"standard alphabet", "h.eyJzdWIiOiI/Pj8ifQ.s", std::nullopt},
        {"padding inside", "h.eyJzd=WIiOiJhYmMifQ.s", std::nullopt},
        {"payload over 16 KiB",
         jwt_with_payload(R"({"sub":"a","pad":")" + std::string(12'300, 'p') + R"("})"),
         std::nullopt},
        {"not a JWT", "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_jwt_subject(c.token), c.subject) << c.name;
    }
}

TEST(CodexAccountFingerprint, FollowsTheSignInFile) {
    constexpr const char* kIdToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyLTcifQ.c2ln";
    const std::string with_both =
        std::string(R"({"tokens":{"id_token":")") + kIdToken + R"(","account_id":"acct-1"}})";
    const std::string subject_only =
        std::string(R"({"tokens":{"id_token":")") + kIdToken + R"("}})";
    // The wrapper around the padding takes 10 bytes, 8 before and 2 after, so subtracting 10 makes
    // the whole file exactly 65,537 bytes, one over 64 KiB. The next string lands exactly on the
    // limit.
    const std::string oversized = R"({"pad":")" + std::string(65'537 - 10, 'p') + R"("})";
    const std::string largest = R"({"pad":")" + std::string(65'536 - 10, 'p') + R"("})";
    struct Case {
        const char* name;
        std::optional<std::string> content; // none: no auth.json
        std::optional<std::string> digest;  // none: no fingerprint
    };
    // The account identity wins, then a non-empty API key, and otherwise the raw bytes of the file
    // are hashed, even when they are not JSON. The "\n" between subject and account id stays when
    // either is absent, so a lone subject cannot give the same bytes as a lone account id with the
    // same text.
    const Case cases[] = {
        // codex-account 0x00 "\n" "acct-1"
        {"account id only", R"({"tokens":{"account_id":"acct-1"}})",
         "4ed9eda1a288194f235c789e07a7981af698e9110e6c247d6c6dbced3c030948"},
        // codex-account 0x00 "user-7" "\n"
        {"subject only", subject_only,
         "1730da0e570b4b365a1aeb521d615f0044040554f695487f29ea242c4c550b88"},
        // codex-account 0x00 "user-7" "\n" "acct-1"
        {"subject and account id", with_both,
         "a359670ad1cccf87ca36ba252062f53f447b8ff2a393e4e759415a115c908119"},
        {"account id beats an API key",
         R"({"OPENAI_API_KEY":"sk-test","tokens":{"account_id":"acct-1"}})",
         "4ed9eda1a288194f235c789e07a7981af698e9110e6c247d6c6dbced3c030948"},
        // codex-api-key 0x00 "sk-test"
        {"API key only", R"({"OPENAI_API_KEY":"sk-test"})",
         "ffe1cf74a05b6a18830291603a3519bbc8c8ec899b72d59c954fb5294a714b30"},
        {"empty account id and API key",
         R"({"OPENAI_API_KEY":"sk-test","tokens":{"account_id":""}})",
         "ffe1cf74a05b6a18830291603a3519bbc8c8ec899b72d59c954fb5294a714b30"},
        {"empty API key", R"({"OPENAI_API_KEY":""})", sha256_hex(R"({"OPENAI_API_KEY":""})")},
        {"empty object", "{}", sha256_hex("{}")},
        {"JSON null", "null", sha256_hex("null")},
        {"not JSON", "not json", sha256_hex("not json")},
        {"largest accepted file", largest, sha256_hex(largest)},
        {"empty file", "", std::nullopt},
        {"file over 64 KiB", oversized, std::nullopt},
        {"no file", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps an auth.json written by one case from being seen by the
        // "no file" case.
        TempDir home;
        if (c.content) {
            home.write("auth.json", *c.content);
        }
        const auto fingerprint = codex_account_fingerprint(home.path());
        // This must stop the test on a mismatch: once both sides agree, a present fingerprint
        // means that c.digest has a value to dereference below.
        ASSERT_EQ(fingerprint.has_value(), c.digest.has_value()) << c.name;
        if (fingerprint) {
            EXPECT_EQ(hex(*fingerprint), *c.digest) << c.name;
        }
    }
}

TEST(CodexAccountFingerprint, IgnoresWhatIsNotARegularFile) {
    TempDir home;
    std::filesystem::create_directory(home / "auth.json");
    EXPECT_EQ(codex_account_fingerprint(home.path()), std::nullopt);

    // Opening a FIFO for reading would wait for a writer forever.
    TempDir other;
    // Mode 0600 lets the owner read and write the FIFO, so the missing fingerprint comes from the
    // file's type and not from a refused permission.
    ASSERT_EQ(::mkfifo((other / "auth.json").c_str(), 0600), 0);
    EXPECT_EQ(codex_account_fingerprint(other.path()), std::nullopt);
}

} // namespace
} // namespace tessaline
