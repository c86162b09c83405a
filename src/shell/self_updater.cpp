/*
 * Finds, installs and starts a newer release of the application. check() fetches the manifest and
 * its signature, verifies the one against the other, and only then reads the version, URL, size
 * and digest. download_and_install() holds the download to that size and digest but looks at no
 * signature itself, so the update it gets must be one that check() returned. restart() then runs
 * the replaced executable in the same process. A configuration refused in the constructor leaves
 * the manifest URL empty, which makes check() fail.
 */
#include "shell/self_updater.h"

#include "support/atomic_file.h"
#include "support/hash.h"
#include "support/json.h"
#include "support/minisign.h"
#include "support/text.h"

#include <charconv>
#include <cstdlib>
#include <fmt/format.h>
#include <ranges>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace tessaline::shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCheckFailedText = "The update information could not be read.";
constexpr std::string_view kNotSignedText = "The update information is not signed by Tessaline.";
constexpr std::string_view kDownloadFailedText = "The update could not be downloaded.";
constexpr std::string_view kDownloadMismatchText =
    "The downloaded update does not match its signed description.";
constexpr std::string_view kInstallFailedText = "The update could not replace the application.";

std::unexpected<std::string> fail(std::string_view text) {
    return std::unexpected(std::string(text));
}

// Only builds with test hooks look at the environment, and there an empty variable counts as
// unset.
std::string setting(const char* variable, std::string_view built) {
#ifdef TESSALINE_TEST_HOOKS
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        return value;
    }
#else
    (void)variable;
#endif
    return std::string(built);
}

// The key line of a minisign public-key file (its last non-empty line).
std::optional<std::string> key_line_of(std::string_view public_key_file_base64) {
    // The setting holds the whole key file in base64, not just the key.
    const auto file = base64_decode(trim_unicode_white_space(public_key_file_base64));
    if (!file) {
        return std::nullopt;
    }
    std::string_view text = *file;
    std::string_view last;
    // Later lines overwrite earlier ones, so a comment line above the key is passed over, and the
    // empty piece after a final newline is skipped.
    for (const auto line : std::views::split(text, '\n')) {
        const auto trimmed = trim_unicode_white_space(std::string_view(line.begin(), line.end()));
        if (!trimmed.empty()) {
            last = trimmed;
        }
    }
    if (last.empty() || !minisign_public_key_valid(last)) {
        return std::nullopt;
    }
    // `last` points into the decoded file, which ends with this function, so a copy is returned.
    return std::string(last);
}

bool is_https(std::string_view url) {
    // The prefix is 8 characters long, so a longer text has something after it.
    return url.starts_with("https://") && url.size() > 8 && !has_control_character(url);
}

// Splits a dotted version into numbers: "1.12.0" gives 1, 12, 0. A piece that is not wholly digits
// refuses the text, as in "v1.2", "1..2" or "1.2-beta".
std::optional<std::vector<std::uint64_t>> version_parts(std::string_view text) {
    std::vector<std::uint64_t> parts;
    for (const auto piece : std::views::split(text, '.')) {
        const std::string_view part(piece.begin(), piece.end());
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops quietly at the first character that is no digit, so the end is compared
        // as well; a number too large for 64 bits comes back as an error.
        if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
            return std::nullopt;
        }
        parts.push_back(value);
    }
    return parts;
}

// The digest is later compared as text, so only one spelling is accepted: 64 characters, lower
// case.
bool is_lower_hex_digest(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::expected<std::string, std::string> fetch(const HttpClient& client, const std::string& url,
                                              std::size_t limit, std::string_view failure) {
    HttpRequest request;
    request.url = url;
    const auto response = client.fetch_limited(
        request, limit, [](const ResponseHead& head) { return head.status == 200; });
    // A body that did not arrive whole within the limit is a failure even with status 200.
    if (!response || response->head.status != 200 ||
        response->body_state != LimitedBodyState::complete) {
        return fail(failure);
    }
    return response->body;
}

std::expected<AvailableUpdate, std::string> read_manifest(std::string_view text) {
    const auto document = parse_json(text);
    if (!document || !document->is_object()) {
        return fail(kCheckFailedText);
    }
    const auto& object = *document;
    // A missing member and one that is not a string look the same to the caller.
    const auto text_member = [&](const char* key) -> std::optional<std::string> {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    const auto version = text_member("version");
    const auto url = text_member("url");
    const auto digest = text_member("sha256");
    const auto size = object.find("size");
    // The member's presence and type are tested before its value is read. A negative or fractional
    // size is not an unsigned number and is refused, as are zero and anything above
    // kUpdateMaxBytes.
    if (!version || !version_parts(*version) || !url || !is_https(*url) || !digest ||
        !is_lower_hex_digest(*digest) || size == object.end() || !size->is_number_unsigned() ||
        size->get<std::uint64_t>() == 0 || size->get<std::uint64_t>() > kUpdateMaxBytes) {
        return fail(kCheckFailedText);
    }
    return AvailableUpdate{*version, *url, size->get<std::uint64_t>(), *digest};
}

} // namespace

std::optional<UpdaterSettings> build_updater_settings() {
    UpdaterSettings settings{
        setting("TESSALINE_UPDATE_MANIFEST_URL", TESSALINE_BUILD_UPDATE_MANIFEST_URL),
        setting("TESSALINE_UPDATE_PUBLIC_KEY", TESSALINE_BUILD_UPDATE_PUBLIC_KEY)};
    // A build without a manifest URL has no updater settings at all; the key is not looked at
    // here.
    if (settings.manifest_url.empty()) {
        return std::nullopt;
    }
    return settings;
}

nlohmann::json updater_section(const UpdaterSettings& settings) {
    return {{"pubkey", settings.public_key_file_base64},
            {"endpoints", nlohmann::json::array({settings.manifest_url})}};
}

bool self_updater_accepts(const nlohmann::json& section) {
    const auto pubkey = section.find("pubkey");
    const auto endpoints = section.find("endpoints");
    // Each type test stands before the get_ref that depends on it, because get_ref throws on
    // another type. Exactly one endpoint is accepted, since the constructor reads only the first.
    return pubkey != section.end() && pubkey->is_string() &&
           key_line_of(pubkey->get_ref<const std::string&>()) && endpoints != section.end() &&
           endpoints->is_array() && endpoints->size() == 1 && (*endpoints)[0].is_string() &&
           is_https((*endpoints)[0].get_ref<const std::string&>());
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    const auto next = version_parts(candidate);
    const auto now = version_parts(current);
    // Compares number by number, so 1.10.0 is newer than 1.9.3, which a comparison as text would
    // get wrong. A version that is the beginning of the other counts as older: 1.2.0 is newer than
    // 1.2. If either cannot be read, the answer is no.
    return next && now && std::ranges::lexicographical_compare(*now, *next);
}

ManifestUpdater::ManifestUpdater(ManifestUpdaterOptions options) : options_(std::move(options)) {
    if (self_updater_accepts(options_.section)) {
        manifest_url_ = options_.section["endpoints"][0].get<std::string>();
        // self_updater_accepts has already found a key line in this same text, so the optional
        // holds a value.
        public_key_ = *key_line_of(options_.section["pubkey"].get<std::string>());
    }
}

std::expected<std::optional<AvailableUpdate>, std::string> ManifestUpdater::check() {
    // Empty when the constructor refused the section.
    if (manifest_url_.empty()) {
        return fail(kCheckFailedText);
    }
    const auto client = build_provider_http_client(options_.http);
    if (!client) {
        return fail(kCheckFailedText);
    }
    const auto manifest = fetch(*client, manifest_url_, kManifestMaxBytes, kCheckFailedText);
    if (!manifest) {
        return std::unexpected(manifest.error());
    }
    // The signature is expected at the manifest's own URL with ".minisig" added, and has its own
    // size limit.
    const auto signature =
        fetch(*client, manifest_url_ + ".minisig", kManifestSignatureMaxBytes, kCheckFailedText);
    if (!signature) {
        return std::unexpected(signature.error());
    }
    // The signature covers the manifest's exact bytes, so it is checked on the text as received,
    // before any parsing.
    if (!minisign_signature_holds(*manifest, *signature, public_key_)) {
        return fail(kNotSignedText);
    }
    auto update = read_manifest(*manifest);
    if (!update) {
        return std::unexpected(update.error());
    }
    // Being up to date is a success with an empty value, not an error. An equal or older version
    // ends here too, so a validly signed old manifest cannot lead to a downgrade.
    if (!is_newer_version(update->version, options_.current_version)) {
        return std::optional<AvailableUpdate>();
    }
    return std::optional<AvailableUpdate>(std::move(*update));
}

std::expected<void, std::string>
ManifestUpdater::download_and_install(const AvailableUpdate& update) {
    // Changes a copy, so that the download's time limit does not carry over to later checks.
    auto builder = options_.http;
    builder.time_limit = kUpdateDownloadTimeLimit;
    const auto client = build_provider_http_client(builder);
    if (!client) {
        return fail(kDownloadFailedText);
    }
    // Never more than the signed size: a longer body is refused as it arrives.
    const auto body =
        fetch(*client, update.url, static_cast<std::size_t>(update.size), kDownloadFailedText);
    if (!body) {
        return std::unexpected(body.error());
    }
    // Checked on the bytes in memory, before anything is written to disk.
    if (body->size() != update.size || sha256_hex(*body) != update.sha256) {
        return fail(kDownloadMismatchText);
    }
    // The new file is first written beside the executable, so both names lie in one folder. The
    // process id keeps two running copies apart: process 4321 uses ".Tessaline-update-4321".
    const fs::path& executable = options_.executable;
    const fs::path temporary =
        executable.parent_path() / fmt::format(".Tessaline-update-{}", ::getpid());
    ::unlink(temporary.c_str()); // one left by an earlier attempt of this process
    // Mode 0755 makes the new file executable; without it the later execv would be refused.
    if (!replace_file_through(temporary, executable, *body,
                              {.sync = true, .exclusive = true, .mode = 0755})) {
        return fail(kInstallFailedText);
    }
    return {};
}

void ManifestUpdater::restart() {
    // Must come before execv, which replaces the process image without running destructors or exit
    // handlers.
    if (options_.exit_cleanup) {
        options_.exit_cleanup();
    }
    // The pointers lead into options_.arguments, whose strings must stay unchanged until execv has
    // read them.
    std::vector<char*> argv;
    for (auto& argument : options_.arguments) {
        argv.push_back(argument.data());
    }
    // execv finds the end of the arguments by this null. It returns only when it fails, and
    // control then goes back to the caller with the cleanup already done.
    argv.push_back(nullptr);
    ::execv(options_.executable.c_str(), argv.data());
}

std::optional<fs::path> running_executable() {
    std::error_code error;
    const auto path = fs::read_symlink("/proc/self/exe", error);
    // Linux adds " (deleted)" to the link's target once the running file has been removed or
    // replaced. The path therefore has to be read before an update is installed, as afterwards
    // this gives nothing.
    if (error || path.empty() || path.string().ends_with(" (deleted)")) {
        return std::nullopt;
    }
    return path;
}

} // namespace tessaline::shell
