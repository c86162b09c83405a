#pragma once

#include <openssl/x509.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tessaline {

// Reads certificates (and revocation lists) from PEM texts into one store, parsing each
// certificate once: a block whose exact text an earlier one had is left out before OpenSSL
// parses the text. Debian's bundle and the built-in list hold the same roots, and parsing a
// certificate costs far more than recognising its text.
class RootReader {
public:
    RootReader();

    X509_STORE* store() const { return store_.get(); }

    // Adds what `pem` holds. False when OpenSSL cannot read all of it or it holds no
    // certificate: one bad block would make the whole file untrustworthy, as it would for
    // libcurl reading it. A repeated block counts as a certificate the text holds.
    bool add(std::string_view pem);

private:
    bool add_parsed(std::string_view pem, bool repeats);

    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store_;
    std::unordered_set<std::string> seen_;
};

// Adds the PEM file at `path` to `reader`; `what` names the file in the failure's text.
std::expected<void, std::string>
add_root_file(RootReader& reader, const std::filesystem::path& path, std::string_view what);

// The trusted certificates (and revocation lists), parsed once. Every new connection gets a store
// of its own holding them: libcurl changes the store of a connection as it sets the connection
// up, so one store shared by connections on several threads would be written while in use.
// Filling a store takes references to the parsed objects only.
struct TrustedRoots {
    TrustedRoots() = default;
    ~TrustedRoots();
    TrustedRoots(const TrustedRoots&) = delete;
    TrustedRoots& operator=(const TrustedRoots&) = delete;

    // Takes the objects of `store`, which has weeded out repeats.
    bool take_objects(X509_STORE* store);

    // A store with every certificate and revocation list; none when memory runs out.
    X509_STORE* new_store() const;

    std::vector<X509*> certificates;
    std::vector<X509_CRL*> revocation_lists;
};

// The roots of one attempt: the system's (when named), the built-in list and the extra file.
std::expected<std::shared_ptr<const TrustedRoots>, std::string>
read_trusted_roots(const std::optional<std::filesystem::path>& system_roots_file,
                   const std::optional<std::filesystem::path>& extra_roots_file);

} // namespace tessaline
