#pragma once

// minisign signatures (Ed25519), as our signed downloads are published: the provider list and
// the update manifest. Only the prehashed form (Ed25519 over the BLAKE2b-512 digest of the data)
// is accepted; the legacy form signs the raw data and is never published by us.

#include <string_view>

namespace tessaline {

// Whether `public_key` (the base64 line of a minisign .pub file, surrounding white space
// allowed) is a usable Ed25519 key.
bool minisign_public_key_valid(std::string_view public_key);

// Whether `signature_file` (the text of a minisign signature file: untrusted comment, signature,
// trusted comment, global signature; LF or CRLF line ends) is a prehashed signature of exactly
// `data` by `public_key`, with a trusted comment that was not changed after signing. Never says
// why not.
bool minisign_signature_holds(std::string_view data, std::string_view signature_file,
                              std::string_view public_key);

} // namespace tessaline
