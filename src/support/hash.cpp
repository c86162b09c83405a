#include "support/hash.h"

#include <memory>
#include <new>
#include <openssl/evp.h>

namespace tessaline {

namespace {

constexpr std::string_view kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t kNotInAlphabet = 0xFF;

using DecodeTable = std::array<std::uint8_t, 256>;

constexpr DecodeTable make_decode_table(std::string_view alphabet) {
    DecodeTable table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr DecodeTable kStandardTable = make_decode_table(kStandardAlphabet);
constexpr DecodeTable kUrlSafeTable = make_decode_table(kUrlSafeAlphabet);

enum class Padding { Required, Optional };

// Decodes `text` whose padding, if any, has been checked and removed. Rejects characters outside
// the alphabet, a final group of one character (it cannot carry a whole byte) and non-zero
// leftover bits, so that every byte string has exactly one accepted spelling.
std::optional<std::string> decode_unpadded(std::string_view text, const DecodeTable& table) {
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const std::uint8_t value = table[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet) {
            return std::nullopt;
        }
        buffer = (buffer << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    if ((buffer & ((1U << bits) - 1)) != 0) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> decode(std::string_view text, const DecodeTable& table,
                                  Padding padding) {
    const bool padded = !text.empty() && text.back() == '=';
    if (padded || padding == Padding::Required) {
        if (text.size() % 4 != 0) {
            return std::nullopt;
        }
        // At most two "=" and only at the end; what is left must then be a partial group,
        // which decode_unpadded checks through the length of the rest.
        std::size_t pad = 0;
        while (pad < 2 && !text.empty() && text.back() == '=') {
            text.remove_suffix(1);
            ++pad;
        }
        if (pad > 0 && text.size() % 4 == 0) {
            return std::nullopt;
        }
    }
    return decode_unpadded(text, table);
}

} // namespace

Sha256Digest sha256_digest(std::span<const std::uint8_t> bytes) {
    // Fetched once, and one context per thread kept: the implicit fetch behind EVP_sha256() and
    // a fresh context cost more than hashing a short text, and the history scan hashes one path
    // per log file.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                                  EVP_MD_CTX_free);
    Sha256Digest digest{};
    unsigned int length = 0;
    // With SHA-256 built into every OpenSSL, the digest fails only when it cannot get memory
    // for its context.
    const int done =
        context &&
        EVP_DigestInit_ex(context.get(), sha256 != nullptr ? sha256 : EVP_sha256(), nullptr) == 1 &&
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) == 1 &&
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1;
    if (!done || length != digest.size()) {
        throw std::bad_alloc();
    }
    return digest;
}

Sha256Digest sha256_digest(std::string_view bytes) {
    return sha256_digest(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::string sha256_hex(std::string_view bytes) {
    return hex_lower(sha256_digest(bytes));
}

std::string base64_encode(std::string_view bytes) {
    const auto byte_at = [&](std::size_t i) -> std::uint32_t {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U;
    };
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t group = (byte_at(i) << 16) | (byte_at(i + 1) << 8) | byte_at(i + 2);
        const std::size_t present = bytes.size() - i;
        text.push_back(kStandardAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kStandardAlphabet[(group >> 12) & 0x3F]);
        text.push_back(present > 1 ? kStandardAlphabet[(group >> 6) & 0x3F] : '=');
        text.push_back(present > 2 ? kStandardAlphabet[group & 0x3F] : '=');
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    return decode(text, kStandardTable, Padding::Required);
}

std::optional<std::string> base64url_decode(std::string_view text) {
    return decode(text, kUrlSafeTable, Padding::Optional);
}

} // namespace tessaline
