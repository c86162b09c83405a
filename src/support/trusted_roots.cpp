#include "support/trusted_roots.h"

#include "support/http_client.h"
#include "support/try.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>

namespace tessaline {

namespace {

// A root bundle is a few hundred KiB; anything far larger is not one.
constexpr std::uintmax_t max_root_file_bytes = 8 * 1024 * 1024;

// Reads a PEM root file and checks that OpenSSL (and so libcurl) can parse all of it and that
// it holds at least one certificate: one bad block would make libcurl refuse the whole bundle.
std::expected<std::string, std::string> read_root_file(const std::filesystem::path& path,
                                                       std::string_view what) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > max_root_file_bytes) {
        return std::unexpected(std::string(what) + " could not be read.");
    }
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (file == nullptr || std::fread(text.data(), 1, text.size(), file.get()) != text.size()) {
        return std::unexpected(std::string(what) + " could not be read.");
    }
    return text;
}

// The "CERTIFICATE" blocks of a PEM text, found line by line as OpenSSL's reader finds blocks:
// a block begins at a line starting "-----BEGIN " and ends with the next line starting
// "-----END ". `text` is the block from its first byte up to its last marker (the key under
// which repeats are recognised); `cut` is the same with the line end behind it.
struct PemBlock {
    std::string_view text;
    std::size_t cut_begin = 0;
    std::size_t cut_end = 0;
};

std::vector<PemBlock> certificate_blocks(std::string_view pem) {
    constexpr std::string_view begin_marker = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view end_marker = "-----END CERTIFICATE-----";
    constexpr std::size_t none = std::string_view::npos;
    std::vector<PemBlock> blocks;
    std::size_t open = none; // where the block being read begins
    bool open_is_certificate = false;
    for (std::size_t line = 0; line < pem.size();) {
        const std::size_t newline = std::min(pem.find('\n', line), pem.size());
        const std::size_t next = std::min(newline + 1, pem.size());
        std::string_view text = pem.substr(line, newline - line);
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        if (open == none && text.starts_with("-----BEGIN ")) {
            open = line;
            open_is_certificate = text == begin_marker;
        } else if (open != none && text.starts_with("-----END ")) {
            if (open_is_certificate && text == end_marker) {
                blocks.push_back({pem.substr(open, line + text.size() - open), open, next});
            }
            open = none;
        }
        line = next;
    }
    return blocks;
}

} // namespace

RootReader::RootReader() : store_(X509_STORE_new(), &X509_STORE_free) {}

bool RootReader::add(std::string_view pem) {
    if (store_ == nullptr || pem.empty()) {
        return false;
    }
    std::string unseen;
    std::size_t copied = 0;
    bool repeats = false;
    for (const PemBlock& block : certificate_blocks(pem)) {
        if (seen_.emplace(block.text).second) {
            continue;
        }
        unseen.append(pem.substr(copied, block.cut_begin - copied));
        copied = block.cut_end;
        repeats = true;
    }
    if (!repeats) {
        return add_parsed(pem, false);
    }
    unseen.append(pem.substr(copied));
    return add_parsed(unseen, true);
}

bool RootReader::add_parsed(std::string_view pem, bool repeats) {
    if (pem.find("-----BEGIN ") == std::string_view::npos) {
        return repeats; // only repeats (and the text around them, which OpenSSL skips)
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) {
        return false;
    }
    auto free_infos = [](STACK_OF(X509_INFO) * infos) {
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
    };
    std::unique_ptr<STACK_OF(X509_INFO), decltype(free_infos)> infos(
        PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr), free_infos);
    if (!infos) {
        return false;
    }
    bool certificates = repeats;
    for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos.get(), i);
        if (info->x509 != nullptr) {
            if (X509_STORE_add_cert(store_.get(), info->x509) != 1) {
                return false;
            }
            certificates = true;
        }
        if (info->crl != nullptr && X509_STORE_add_crl(store_.get(), info->crl) != 1) {
            return false;
        }
    }
    return certificates;
}

std::expected<void, std::string>
add_root_file(RootReader& reader, const std::filesystem::path& path, std::string_view what) {
    if (!reader.add(TRY(read_root_file(path, what)))) {
        return std::unexpected(std::string(what) + " hold no usable certificate.");
    }
    return {};
}

TrustedRoots::~TrustedRoots() {
    std::ranges::for_each(certificates, X509_free);
    std::ranges::for_each(revocation_lists, X509_CRL_free);
}

bool TrustedRoots::take_objects(X509_STORE* store) {
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509_OBJECT* object = sk_X509_OBJECT_value(objects, i);
        if (X509* certificate = X509_OBJECT_get0_X509(object)) {
            if (X509_up_ref(certificate) != 1) {
                return false;
            }
            certificates.push_back(certificate);
        } else if (X509_CRL* list = X509_OBJECT_get0_X509_CRL(object)) {
            if (X509_CRL_up_ref(list) != 1) {
                return false;
            }
            revocation_lists.push_back(list);
        }
    }
    return true;
}

X509_STORE* TrustedRoots::new_store() const {
    X509_STORE* store = X509_STORE_new();
    bool filled = store != nullptr;
    for (X509* certificate : certificates) {
        filled = filled && X509_STORE_add_cert(store, certificate) == 1;
    }
    for (X509_CRL* list : revocation_lists) {
        filled = filled && X509_STORE_add_crl(store, list) == 1;
    }
    if (!filled) {
        X509_STORE_free(store);
        return nullptr;
    }
    // What libcurl sets on a store it fills itself: issuers from the store come before
    // those a server sends, and a trusted certificate ends a chain even when it is not a
    // root.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

// The roots of one attempt: the system's (when named), the built-in list and the extra file.
std::expected<std::shared_ptr<const TrustedRoots>, std::string>
read_trusted_roots(const std::optional<std::filesystem::path>& system_roots_file,
                   const std::optional<std::filesystem::path>& extra_roots_file) {
    RootReader reader;
    if (reader.store() == nullptr) {
        return std::unexpected("The HTTP library could not be initialized.");
    }
    if (system_roots_file) {
        TRY(add_root_file(reader, *system_roots_file, "The system's trusted root certificates"));
    }
    if (!reader.add(embedded_root_certificates)) {
        return std::unexpected("The built-in root certificates hold no usable certificate.");
    }
    if (extra_roots_file) {
        TRY(add_root_file(reader, *extra_roots_file, "The extra trusted certificates"));
    }
    auto roots = std::make_shared<TrustedRoots>();
    if (!roots->take_objects(reader.store())) {
        return std::unexpected("The HTTP library could not be initialized.");
    }
    return roots;
}

} // namespace tessaline
