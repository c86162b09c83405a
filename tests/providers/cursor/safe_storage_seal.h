#pragma once

// Seals a token the way Electron's safe storage does on Linux, so that tests can store values
// like the ones Cursor writes.

#include "support/hash.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessaline::testing {

// Chromium's password for "v10" values on Linux.
inline constexpr std::string_view kChromiumFixedPassword = "peanuts";

// The raw sealed bytes: `version` then AES-128-CBC (PKCS#7) of `plaintext` under
// PBKDF2-HMAC-SHA1(password, "saltysalt", 1 iteration), IV of 16 spaces.
inline std::string seal_bytes(std::string_view version, std::string_view password,
                              std::string_view plaintext) {
    std::array<unsigned char, 16> key{};
    const std::string_view salt = "saltysalt";
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.data()),
                               static_cast<int>(salt.size()), 1, 16, key.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    std::array<unsigned char, 16> iv{};
    iv.fill(' ');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    std::string out(plaintext.size() + 16, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), bytes, &written,
                          reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytes + written, &last) != 1) {
        throw std::runtime_error("AES failed");
    }
    out.resize(static_cast<std::size_t>(written + last));
    return std::string(version) + out;
}

// The stored form: "cursor-safe-storage:v1:" and the base64 of the sealed bytes.
inline std::string stored_value(std::string_view sealed) {
    return "cursor-safe-storage:v1:" + base64_encode(sealed);
}

inline std::string seal(std::string_view version, std::string_view password,
                        std::string_view plaintext) {
    return stored_value(seal_bytes(version, password, plaintext));
}

} // namespace tessaline::testing
