#include "support/minisign.h"

#include "support/hash.h"
#include "support/text.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <string>

namespace tessaline {
namespace {

constexpr std::string_view prehashed_algorithm = "ED"; // Ed25519 over BLAKE2b-512 of the data
constexpr std::string_view key_algorithm = "Ed";
constexpr std::string_view untrusted_comment_prefix = "untrusted comment: ";
constexpr std::string_view trusted_comment_prefix = "trusted comment: ";
constexpr std::size_t key_id_length = 8;

struct MinisignSignature {
    std::string algorithm; // 2 bytes
    std::string key_id;    // 8 bytes
    std::string signature; // 64 bytes, over the digest of the data
    std::string trusted_comment;
    std::string global_signature; // 64 bytes, over `signature` followed by the trusted comment
};

struct MinisignPublicKey {
    std::string key_id;     // 8 bytes
    std::string public_key; // 32 bytes
};

// The first four lines of a minisign signature file: untrusted comment, signature, trusted
// comment, global signature. Lines end with LF or CRLF; anything after the fourth is ignored.
std::optional<MinisignSignature> read_minisign_signature(std::string_view text) {
    std::array<std::string_view, 4> lines;
    for (std::string_view& line : lines) {
        if (text.empty()) {
            return std::nullopt;
        }
        const std::size_t end = text.find('\n');
        line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
    }
    if (!lines[0].starts_with(untrusted_comment_prefix) ||
        !lines[2].starts_with(trusted_comment_prefix)) {
        return std::nullopt;
    }
    const auto signature = base64_decode(trim_unicode_white_space(lines[1]));
    const auto global = base64_decode(trim_unicode_white_space(lines[3]));
    constexpr std::size_t signature_length = 2 + key_id_length + crypto_sign_BYTES;
    if (!signature || signature->size() != signature_length || !global ||
        global->size() != crypto_sign_BYTES) {
        return std::nullopt;
    }
    return MinisignSignature{signature->substr(0, 2), signature->substr(2, key_id_length),
                             signature->substr(2 + key_id_length),
                             std::string(lines[2].substr(trusted_comment_prefix.size())), *global};
}

std::optional<MinisignPublicKey> read_minisign_public_key(std::string_view text) {
    const auto key = base64_decode(trim_unicode_white_space(text));
    if (!key || key->size() != 2 + key_id_length + crypto_sign_PUBLICKEYBYTES ||
        !key->starts_with(key_algorithm)) {
        return std::nullopt;
    }
    return MinisignPublicKey{key->substr(2, key_id_length), key->substr(2 + key_id_length)};
}

const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

bool signature_holds(const MinisignSignature& signature, const MinisignPublicKey& key,
                     std::string_view data) {
    static const bool sodium_ready = sodium_init() >= 0;
    // The legacy form signs the raw data, which needs the whole file in memory at signing time;
    // only the prehashed form is published, so only it is accepted.
    if (!sodium_ready || signature.algorithm != prehashed_algorithm ||
        signature.key_id != key.key_id) {
        return false;
    }
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    if (crypto_sign_verify_detached(bytes(signature.signature), digest.data(), digest.size(),
                                    bytes(key.public_key)) != 0) {
        return false;
    }
    // The trusted comment is covered by a second signature, so that it cannot be swapped for
    // another while the data signature still holds.
    const std::string signed_comment = signature.signature + signature.trusted_comment;
    return crypto_sign_verify_detached(bytes(signature.global_signature), bytes(signed_comment),
                                       signed_comment.size(), bytes(key.public_key)) == 0;
}

} // namespace

bool minisign_public_key_valid(std::string_view public_key) {
    return read_minisign_public_key(public_key).has_value();
}

bool minisign_signature_holds(std::string_view data, std::string_view signature_file,
                              std::string_view public_key) {
    const auto signature = read_minisign_signature(signature_file);
    const auto key = read_minisign_public_key(public_key);
    return signature && key && signature_holds(*signature, *key, data);
}

} // namespace tessaline
