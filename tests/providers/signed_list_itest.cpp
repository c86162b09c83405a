#include "providers/provider_list/signed_list.h"

#include "fixtures/minisign_keys.h"
#include "support/hash.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace tessaline {
namespace {

using testing::MinisignKeyPair;

const std::string list_document =
    R"({"schema":1,"version":4,"providers":[{"id":"deepseek","headers":{"X-A":"1"}}]})";

// The signature file with one of its four lines replaced.
std::string with_line(const std::string& signature_file, std::size_t index,
                      const std::string& line) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = signature_file.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(signature_file.substr(start, end - start));
    }
    lines.at(index) = line;
    std::string joined;
    for (const auto& each : lines) {
        joined += each + "\n";
    }
    return joined;
}

TEST(VerifyProviderList, AcceptsAPrehashedSignatureOfTheExactBytes) {
    const MinisignKeyPair key;
    const auto list =
        verify_provider_list(list_document, key.list_signature(list_document), key.public_key());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, 4u);
    EXPECT_EQ(list->patches.at("deepseek").headers, (HeaderSet{{"X-A", "1"}}));

    // Line breaks around the base64 text, and CRLF line ends inside the signature file.
    std::string crlf;
    for (const char c : key.sign(list_document)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    for (const std::string& signature :
         {"\n" + key.list_signature(list_document) + "\r\n\n", " \t" + base64_encode(crlf)}) {
        EXPECT_TRUE(verify_provider_list(list_document, signature, key.public_key()));
    }
}

TEST(VerifyProviderList, RefusesEverySignatureThatDoesNotHold) {
    const MinisignKeyPair key;
    const MinisignKeyPair other;
    const std::string good = key.sign(list_document);
    const std::string signature_line = good.substr(good.find('\n') + 1, 100);
    const auto raw_signature = base64_decode(signature_line.substr(0, signature_line.find('\n')));
    ASSERT_TRUE(raw_signature);
    // The same signature claiming another key id.
    std::string other_id = *raw_signature;
    other_id[2] = static_cast<char>(other_id[2] ^ 0x01);

    struct Case {
        std::string name;
        std::string list;
        std::string signature;
        std::string public_key;
    };
    const Case cases[] = {
        {"legacy signature", list_document, key.list_signature(list_document, true),
         key.public_key()},
        {"another key", list_document, other.list_signature(list_document), key.public_key()},
        {"edited list", list_document + " ", key.list_signature(list_document), key.public_key()},
        {"edited trusted comment", list_document,
         base64_encode(with_line(good, 2, "trusted comment: provider list, version 9")),
         key.public_key()},
        {"other key id", list_document, base64_encode(with_line(good, 1, base64_encode(other_id))),
         key.public_key()},
        {"no untrusted comment", list_document, base64_encode(with_line(good, 0, "comment: x")),
         key.public_key()},
        {"three lines", list_document,
         base64_encode(good.substr(0, good.rfind('\n', good.size() - 2) + 1)), key.public_key()},
        {"signature file not encoded again", list_document, good, key.public_key()},
        {"not base64", list_document, "not base64!", key.public_key()},
        {"decodes to non-UTF-8", list_document, base64_encode("untrusted comment: \xff\n"),
         key.public_key()},
        {"empty", list_document, "", key.public_key()},
        {"no key", list_document, key.list_signature(list_document), ""},
        {"key that is not base64", list_document, key.list_signature(list_document), "RW*"},
        {"signature given as key", list_document, key.list_signature(list_document),
         signature_line.substr(0, 56)},
    };
    for (const Case& test : cases) {
        EXPECT_FALSE(verify_provider_list(test.list, test.signature, test.public_key)) << test.name;
    }
}

TEST(VerifyProviderList, ASignedDocumentStillHasToBeAValidList) {
    const MinisignKeyPair key;
    for (const std::string document : {R"({"schema":2,"version":4})", R"({"schema":1})", "{}x"}) {
        EXPECT_FALSE(verify_provider_list(document, key.list_signature(document), key.public_key()))
            << document;
    }
}

TEST(VerifyProviderList, UsesTheKeyOfTheBuildOrOfTheTestHook) {
    const MinisignKeyPair key;
    const std::string signature = key.list_signature(list_document);
    ::setenv("TESSALINE_LIST_PUBLIC_KEY", key.public_key().c_str(), 1);
    EXPECT_EQ(list_signing_key(), key.public_key());
    EXPECT_TRUE(verify_provider_list(list_document, signature));
    ::unsetenv("TESSALINE_LIST_PUBLIC_KEY");
    // The test build is configured without a key of its own.
    EXPECT_EQ(list_signing_key(), "");
    EXPECT_FALSE(verify_provider_list(list_document, signature));
}

} // namespace
} // namespace tessaline
