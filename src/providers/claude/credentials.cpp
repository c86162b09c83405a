#include "providers/claude/credentials.h"

#include "providers/json_integers.h"
#include "providers/keychain_read.h"
#include "providers/keys.h"
#include "support/bounded_read.h"
#include "support/foreign_files.h"
#include "support/hash.h"
#include "support/held_place.h"
#include "support/json.h"
#include "support/page_text.h"
#include "support/paths.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace tessaline {

namespace {

const FailureText kReadableByOthers{page_text("The Claude Code credential file is readable by "
                                              "other users. Restrict its permissions before "
                                              "enabling live usage."),
                                    FailureKind::Other};

constexpr std::string_view kServicePrefix = "Claude Code-credentials";
constexpr std::string_view kProfileScope = "user:profile";
constexpr std::size_t kTokenMinBytes = 10;
constexpr std::size_t kTokenMaxBytes = 16'384;
constexpr std::size_t kAccountIdMaxBytes = 128;

std::unexpected<std::string> refuse(std::string_view text) {
    return std::unexpected(std::string(text));
}

std::string hashed_service(const std::filesystem::path& folder) {
    return std::string(kServicePrefix) + "-" + sha256_hex(path_text_lossy(folder)).substr(0, 8);
}

// The home folder when `folder` is Claude Code's default folder, ~/.claude, which keeps its
// account file beside it in the home folder and its secret-store item under the plain service
// name.
std::optional<std::filesystem::path> home_of_default_folder(const std::filesystem::path& folder,
                                                            bool default_profile) {
    if (!default_profile) {
        return std::nullopt;
    }
    auto home = home_dir();
    if (!home || !same_path_components(folder, *home / ".claude")) {
        return std::nullopt;
    }
    return home;
}

// What the credentials file holds, read on a worker that may be held by the file's folder: its
// text, or the refusal of the file itself; and whether there is a file at all.
struct CredentialsFileRead {
    std::expected<std::string, std::string> content;
    bool exists = false;
};

CredentialsFileRead read_credentials_file(const std::filesystem::path& file) {
    struct stat status {};
    const auto opened = open_regular_file_nonblocking(file, &status);
    struct stat found {};
    CredentialsFileRead read{.content = refuse(kClaudeNotSignedIn),
                             .exists = ::stat(file.c_str(), &found) == 0};
    if (!opened && opened.error() != std::errc::invalid_argument) {
        if (opened.error() == std::errc::io_error) {
            read.content = refuse(kClaudeSignInNotChecked);
        }
        return read;
    }
    // Checked on the opened file, so the file read is the file checked.
    if ((status.st_mode & 0077) != 0) {
        read.content = refuse(kReadableByOthers);
        return read;
    }
    if (!opened) {
        read.content = refuse(kClaudeSignInUnreadable);
        return read;
    }
    auto content = read_to_end_limited(opened->get(), kClaudeCredentialFileLimit + 1);
    if (!content) {
        read.content = refuse(kClaudeSignInUnreadable);
    } else if (content->size() > kClaudeCredentialFileLimit) {
        read.content = refuse(kClaudeSignInTooLarge);
    } else {
        read.content = std::move(*content);
    }
    return read;
}

bool is_token_text(std::string_view token) {
    if (token.size() < kTokenMinBytes || token.size() > kTokenMaxBytes ||
        !token.starts_with(kClaudeOAuthTokenPrefix)) {
        return false;
    }
    for (char byte : token) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x21 || value > 0x7E) {
            return false;
        }
    }
    return true;
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view name) {
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

bool string_equals(const nlohmann::json* value, std::string_view text) {
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

std::string plan_name(const nlohmann::json& oauth) {
    const nlohmann::json* subscription = member(oauth, "subscriptionType");
    if (string_equals(subscription, "pro")) {
        return page_text("Pro");
    }
    if (string_equals(subscription, "max")) {
        const nlohmann::json* tier = member(oauth, "rateLimitTier");
        if (string_equals(tier, "default_claude_max_5x")) {
            return page_text("Max 5x");
        }
        if (string_equals(tier, "default_claude_max_20x")) {
            return page_text("Max 20x");
        }
        return page_text("Max");
    }
    if (string_equals(subscription, "team")) {
        return page_text("Team");
    }
    if (string_equals(subscription, "enterprise")) {
        return page_text("Enterprise");
    }
    return page_text("Subscription");
}

// Reads oauthAccount.accountUuid from Claude Code's account file without building the rest of
// it: the file also holds per-project state and may be megabytes long. Only the two members we
// read are refused when repeated; the file is otherwise read as strictly as any JSON.
class AccountIdReader {
public:
    using json = nlohmann::json;

    std::optional<std::string> account_id() const { return failed_ ? std::nullopt : id_; }

    bool null() { return value(Kind::null); }
    bool boolean(bool) { return value(Kind::other); }
    bool number_integer(json::number_integer_t) { return value(Kind::other); }
    bool number_unsigned(json::number_unsigned_t) { return value(Kind::other); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(Kind::other); }
    bool binary(json::binary_t&) { return value(Kind::other); }
    bool string(json::string_t& text) {
        if (pending_ == Pending::uuid) {
            id_ = text;
        }
        return value(Kind::string);
    }
    bool start_object(std::size_t) {
        if (!value(Kind::object)) {
            return false;
        }
        return open();
    }
    bool start_array(std::size_t) {
        if (!value(Kind::other)) {
            return false;
        }
        return open();
    }
    bool end_object() {
        if (in_account_ && depth_ == 2) {
            in_account_ = false;
        }
        --depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool key(json::string_t& name) {
        if (depth_ == 1 && name == "oauthAccount") {
            return expect(Pending::account, account_seen_);
        }
        if (depth_ == 2 && in_account_ && name == "accountUuid") {
            return expect(Pending::uuid, uuid_seen_);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return fail();
    }

private:
    enum class Kind { null, string, object, other };
    enum class Pending { none, account, uuid };

    bool fail() {
        failed_ = true;
        return false;
    }
    bool open() { return ++depth_ <= kMaxJsonDepth || fail(); }
    bool expect(Pending pending, bool& seen) {
        if (seen) {
            return fail(); // a repeated member makes the record unreadable
        }
        seen = true;
        pending_ = pending;
        return true;
    }
    // Every value passes here first; the members we read must have their record's types.
    bool value(Kind kind) {
        const Pending pending = std::exchange(pending_, Pending::none);
        if (depth_ == 0 && kind != Kind::object) {
            return fail(); // the file must be one object
        }
        if (pending == Pending::account) {
            if (kind == Kind::object) {
                in_account_ = true;
            } else if (kind != Kind::null) {
                return fail();
            }
        }
        if (pending == Pending::uuid && kind != Kind::string && kind != Kind::null) {
            return fail();
        }
        return true;
    }

    std::size_t depth_ = 0;
    Pending pending_ = Pending::none;
    bool in_account_ = false;
    bool account_seen_ = false;
    bool uuid_seen_ = false;
    bool failed_ = false;
    std::optional<std::string> id_;
};

} // namespace

const ClaudeCredentialSources& system_claude_credential_sources() {
    static const ClaudeCredentialSources sources{
        [](std::string_view service, SteadyInstant deadline) {
            return read_keychain_password_until(service, deadline);
        },
        &system_clock()};
    return sources;
}

std::vector<std::string> claude_keychain_services(const std::filesystem::path& folder,
                                                  bool default_profile) {
    std::vector<std::string> services{hashed_service(folder)};
    if (auto canonical = canonical_path(folder);
        canonical && !same_path_components(*canonical, folder)) {
        services.push_back(hashed_service(*canonical));
    }
    if (home_of_default_folder(folder, default_profile)) {
        services.emplace_back(kServicePrefix);
    }
    return services;
}

std::expected<ClaudeCredential, std::string> parse_claude_credential(std::string_view document,
                                                                     const Clock& clock) {
    auto parsed = parse_json(document);
    if (!parsed) {
        return refuse(kClaudeSignInFormatUnsupported);
    }
    const nlohmann::json* oauth = parsed->is_object() ? member(*parsed, "claudeAiOauth") : nullptr;
    if (oauth == nullptr || !oauth->is_object()) {
        return refuse(kClaudeNotSubscription);
    }
    const nlohmann::json* token = member(*oauth, "accessToken");
    if (token == nullptr || !token->is_string() ||
        !is_token_text(token->get_ref<const std::string&>())) {
        return refuse(kClaudeNotSubscription);
    }
    // No safety margin: a token is used up to its last millisecond.
    if (const nlohmann::json* expires = member(*oauth, "expiresAt")) {
        if (auto expires_at = json_exact_i64(*expires);
            expires_at && *expires_at <= clock.now_ms()) {
            return refuse(kClaudeSignInExpired);
        }
    }
    if (const nlohmann::json* scopes = member(*oauth, "scopes"); scopes && scopes->is_array()) {
        bool has_profile_scope = false;
        for (const auto& scope : *scopes) {
            has_profile_scope = has_profile_scope || string_equals(&scope, kProfileScope);
        }
        if (!has_profile_scope) {
            return refuse(kClaudeSignInMissingScope);
        }
    }
    return ClaudeCredential{token->get<std::string>(), plan_name(*oauth)};
}

std::expected<ClaudeCredential, std::string>
read_claude_credential(const std::filesystem::path& folder, bool default_profile,
                       const ClaudeCredentialSources& sources, SteadyInstant keyring_deadline) {
    auto services = look_at_folder(folder, [folder, default_profile] {
        return claude_keychain_services(folder, default_profile);
    });
    if (!services) {
        return std::unexpected(std::move(services.error()));
    }
    std::optional<std::string> pending_keychain_error;
    for (const auto& service : *services) {
        auto password = sources.read_keychain_password(service, keyring_deadline);
        if (!password) {
            // No item, access refused or timed out: not worth reporting. A tool that did not run
            // to an answer would fare no better for the next item.
            if (keychain_lookup_unanswered(password.error())) {
                break;
            }
            continue;
        }
        auto credential = parse_claude_credential(*password, *sources.clock);
        if (credential) {
            return credential;
        }
        pending_keychain_error = std::move(credential.error());
    }

    auto file = look_at_folder(
        folder, [file = folder / ".credentials.json"] { return read_credentials_file(file); });
    if (!file) {
        return std::unexpected(std::move(file.error()));
    }
    auto from_file = file->content ? parse_claude_credential(*file->content, *sources.clock)
                                   : std::unexpected(std::move(file->content.error()));
    if (from_file || !pending_keychain_error) {
        return from_file;
    }
    // A broken or expired item says more than a file that is not there at all.
    if (!file->exists) {
        return std::unexpected(std::move(*pending_keychain_error));
    }
    return from_file;
}

std::optional<std::string> read_claude_account_id(const std::filesystem::path& folder,
                                                  bool default_profile) {
    auto home = home_of_default_folder(folder, default_profile);
    const std::filesystem::path file_folder = home ? *home : folder;
    auto read = look_at_folder(file_folder, [file = file_folder / ".claude.json"] {
        const auto opened = open_regular_file_nonblocking(file);
        return opened ? read_to_end_limited(opened->get(), kClaudeAccountFileLimit + 1)
                      : std::unexpected(opened.error());
    });
    if (!read) {
        return std::nullopt;
    }
    auto& content = *read;
    if (!content || content->size() > kClaudeAccountFileLimit ||
        content->starts_with("\xEF\xBB\xBF")) {
        return std::nullopt;
    }
    AccountIdReader reader;
    bool complete = false;
    try {
        complete = nlohmann::json::sax_parse(*content, &reader);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto id = reader.account_id();
    if (!complete || !id || id->empty() || id->size() > kAccountIdMaxBytes) {
        return std::nullopt;
    }
    return id;
}

} // namespace tessaline
