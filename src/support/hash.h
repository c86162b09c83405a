#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessaline {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256_digest(std::string_view bytes);
Sha256Digest sha256_digest(std::span<const std::uint8_t> bytes);

// Two lower-case hexadecimal digits per byte.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// Lower-case hexadecimal SHA-256 of `bytes` (64 characters).
std::string sha256_hex(std::string_view bytes);

// Standard base64 (RFC 4648 alphabet with "+" and "/") with "=" padding.
std::string base64_encode(std::string_view bytes);

// Strict standard base64: the length is a multiple of four, "=" appears only as the canonical
// padding at the end, every other character is of the alphabet, and the bits left over in the
// final group are zero. White space is not skipped. Anything else gives none.
std::optional<std::string> base64_decode(std::string_view text);

// Strict URL-safe base64 ("-" and "_"), as in JSON web tokens: padding is optional, but when
// present it must be the canonical one; bad characters, an impossible length or non-zero leftover
// bits give none.
std::optional<std::string> base64url_decode(std::string_view text);

} // namespace tessaline
