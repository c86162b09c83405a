/*
 * Reads a provider's usage endpoint by endpoint and merges the answers into one snapshot.
 * fetch_api_usage drives the work: for each endpoint it splits the credential into token and
 * scope, builds a request from them, sends it and files the outcome as an answer or a failure,
 * then hands the answers to the mapper. Concurrent reads share the service's cooldowns and cached
 * results, each behind its own mutex, and the two are locked one after the other, not nested. A
 * cooldown is kept per provider and credential fingerprint, and must be recorded before
 * additional_error_context runs, because that function reads the retry time back from it.
 */
#include "additional/request_engine.h"

#include "additional/mappers/usage_mappers.h"
#include "providers/live_usage.h"
#include "support/json.h"
#include "support/time.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tessaline {

namespace {

constexpr std::string_view kAuthorizationHeader = "Authorization";
constexpr std::string_view kDefaultAuthPrefix = "Bearer ";
constexpr std::string_view kScopePlaceholder = "{scope}";
constexpr std::string_view kAccountIdPlaceholder = "{account_id}";
constexpr std::string_view kFireworksId = "fireworks";
constexpr std::size_t kMaxScopeBytes = 128;
// Floor for a recorded cooldown; it also applies when the provider's retry time is sooner or
// already past.
constexpr std::int64_t kMinCooldownMs = 30'000;
constexpr std::int64_t kMsPerDay = 86'400'000;

using RequestFailure = AdditionalProviderError;

RequestFailure unavailable(std::string_view message) {
    return unavailable_additional_error(std::string(message));
}

// ---- Credential --------------------------------------------------------------------------

struct ResolvedCredential {
    std::string token;
    // Empty exactly when the spec has no credential_scope; otherwise text that passed the length
    // and character checks of resolve_credential.
    std::optional<std::string> scope;
};

// Both character sets leave out '/', '?', '#', '%', spaces and line breaks, because a scope is
// copied unescaped into a URL or a header value. With `account_id` set, '.' and ':' are refused as
// well.
bool is_scope_byte(char c, bool account_id) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (account_id) {
        return alnum || c == '_' || c == '-';
    }
    return alnum || c == '-' || c == '.' || c == ':' || c == '_';
}

// Accepts 1 to 4,294,967,295. The limit is tested after each digit, so the next multiplication by
// ten cannot overflow 64 bits however long the text is. Empty text leaves the value at 0 and fails
// the final test; leading zeros pass, so "007" counts as 7.
bool is_zed_user_id(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 4'294'967'295ULL) {
            return false;
        }
    }
    return value >= 1;
}

// Without a credential_scope the whole text is the token and is passed on unchecked. With one, the
// text must be JSON holding "accessToken" and the member named by the scope's field. The token is
// judged before the scope, so a credential with both wrong reports the token.
std::expected<ResolvedCredential, RequestFailure> resolve_credential(const ProviderSpec& spec,
                                                                     std::string_view credential) {
    if (!spec.credential_scope) {
        return ResolvedCredential{.token = std::string(credential), .scope = std::nullopt};
    }
    const std::string& field = spec.credential_scope->field;
    auto parsed = parse_json(credential);
    if (!parsed) {
        return std::unexpected(unavailable(kScopedCredentialMessage));
    }
    const auto& token_value = member_at(*parsed, {"accessToken"});
    if (!token_value.is_string()) {
        return std::unexpected(unavailable(kMissingAccessTokenMessage));
    }
    auto token = check_provider_token(token_value.get_ref<const std::string&>());
    if (!token) {
        return std::unexpected(unavailable(token.error()));
    }
    const auto& scope_value = member_at(*parsed, {field});
    if (!scope_value.is_string()) {
        return std::unexpected(unavailable(kInvalidScopeMessage));
    }
    const auto& scope = scope_value.get_ref<const std::string&>();
    const bool account_id = field == "accountId";
    if (scope.empty() || scope.size() > kMaxScopeBytes ||
        !std::ranges::all_of(scope, [&](char c) { return is_scope_byte(c, account_id); })) {
        return std::unexpected(unavailable(kInvalidScopeMessage));
    }
    // The general check above lets letters through, so a "userId" needs this further numeric test.
    if (field == "userId" && !is_zed_user_id(scope)) {
        return std::unexpected(unavailable(kInvalidZedUserMessage));
    }
    return ResolvedCredential{.token = std::move(*token), .scope = scope};
}

// Written as a copy rather than with std::string::replace, which g++ 12 at -O3 warns about
// (a false -Wrestrict).
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // `from` must not be empty: an empty needle is found at `start` again and again, and the loop
    // would not end. Inserted text is not searched again, so a replacement that contains `from` is
    // harmless.
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, start)) {
        result.append(text.substr(start, at - start));
        result.append(to);
        start = at + from.size();
    }
    result.append(text.substr(start));
    return result;
}

// The prefix belongs only to a header spelled exactly "Authorization"; under another name the bare
// token is sent. With a prefix of "{scope} ", scope "42" and token "abc" the value is "42 abc";
// with no prefix given it is "Bearer abc".
std::string auth_header_value(const ProviderSpec& spec, const ResolvedCredential& credential) {
    if (spec.auth_header != kAuthorizationHeader) {
        return credential.token;
    }
    const std::string prefix =
        replace_all(spec.auth_prefix.value_or(std::string(kDefaultAuthPrefix)), kScopePlaceholder,
                    credential.scope.value_or(""));
    return prefix + credential.token;
}

// ---- Bodies ------------------------------------------------------------------------------

bool is_form_kept(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

// A space becomes '+', and other bytes outside the kept set become '%' with two uppercase hex
// digits, so "00:00" gives "00%3A00". Encoding works byte by byte, which turns a two-byte UTF-8
// character into two escapes. The cast to unsigned keeps bytes above 0x7F from producing a
// negative index into kHex.
void append_form_encoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_form_kept(byte)) {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
}

// None for null, arrays and objects, which have no single text form; encode_form_body then gives
// up the whole body.
std::optional<std::string> form_value_text(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    // Tested before the signed case because nlohmann's is_number_integer is also true for unsigned
    // numbers, and values above the int64 maximum would come out wrong there.
    if (value.is_number_unsigned()) {
        return std::to_string(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        std::string out;
        JsonWriter writer(out);
        writer.f64(value.get<double>());
        return out;
    }
    return std::nullopt;
}

// ---- Requests ----------------------------------------------------------------------------

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string utc_midnight_text(LocalDate date) {
    return format_local_date(date) + "T00:00:00Z";
}

// Puts the account ID into the endpoint's URL and adds a start and end time covering 30 UTC days,
// today included. The curl handle only checks that the URL parses and tells whether it has a
// query; the result is built from the text itself.
std::expected<std::string, RequestFailure> fireworks_usage_url(const Endpoint& endpoint,
                                                               const ResolvedCredential& credential,
                                                               std::int64_t now_ms) {
    if (!credential.scope) {
        return std::unexpected(unavailable(kFireworksAccountMissingMessage));
    }
    const std::string text = replace_all(endpoint.url, kAccountIdPlaceholder, *credential.scope);
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::unexpected(unavailable(kFireworksEndpointInvalidMessage));
    }
    // Division rounded down, also before 1970: now_ms = -1 gives day -1, where plain integer
    // division would give day 0.
    const std::int64_t today = now_ms >= 0 ? now_ms / kMsPerDay : -((-now_ms - 1) / kMsPerDay) - 1;
    // From midnight 29 days ago to the coming midnight: for day 20,000 the range runs from 19,971
    // to 20,001, which is 30 days.
    const LocalDate start = civil_from_days(today - 29);
    const LocalDate end = civil_from_days(today + 1);
    if (start.year < 0 || end.year > 9999) {
        return std::unexpected(unavailable(kBillingRangeMessage));
    }
    char* existing = nullptr;
    const bool has_query = curl_url_get(url.get(), CURLUPART_QUERY, &existing, 0) == CURLUE_OK &&
                           existing != nullptr && *existing != 0;
    // curl_url_get hands over an allocated string that the caller must release; curl_free accepts
    // null, so the failed case needs no branch.
    curl_free(existing);
    // Appended to the text as written, so that the encoding is exactly ours.
    std::string full = text;
    // The pairs must go before a fragment, or they would become part of it; without '#', npos is
    // cut down to the text's end. The separator depends on what is there: "p?a=1#x" takes "&",
    // "p?" takes nothing and "p" takes "?".
    const std::size_t at = std::min(full.find('#'), full.size());
    std::string pairs = has_query ? "&" : (at > 0 && full[at - 1] == '?' ? "" : "?");
    pairs += "startTime=";
    append_form_encoded(pairs, utc_midnight_text(start));
    pairs += "&endTime=";
    append_form_encoded(pairs, utc_midnight_text(end));
    full.insert(at, pairs);
    return full;
}

// Keeps the first reason if called twice. build_usage_request still returns such a request as a
// success, so the reason travels with it to fetch_limited.
void mark_unsendable(HttpRequest& request, std::string_view why) {
    if (!request.building_error) {
        request.building_error = std::string(why);
    }
}

// An endpoint with a body becomes a POST. The body is copied first, so the project and the token
// are written into the copy and the catalog entry stays unchanged. Both must be in place before
// the body is encoded. Only an endpoint without a body reaches the Fireworks URL step.
std::expected<HttpRequest, RequestFailure> build_usage_request(const ProviderSpec& spec,
                                                               const Endpoint& endpoint,
                                                               const ResolvedCredential& credential,
                                                               std::int64_t now_ms) {
    HttpRequest request;
    request.url = endpoint.url;
    if (endpoint.body) {
        request.method = "POST";
        nlohmann::json body = *endpoint.body;
        if (spec.credential_scope && spec.credential_scope->field == "projectId") {
            if (body.is_object()) {
                body["project"] = credential.scope.value_or("");
            } else {
                // Only object bodies can carry the project; the catalog pairs this scope with
                // nothing else, so any other body is a broken entry.
                mark_unsendable(request, "the project cannot be placed into the request body");
            }
        }
        if (endpoint.credential_pointer) {
            // The pointer must lead to a value already present in the body, since the lookup
            // creates no members; the token then overwrites that placeholder.
            nlohmann::json* target = resolve_json_pointer(body, *endpoint.credential_pointer);
            if (target == nullptr) {
                return std::unexpected(unavailable(kInvalidBuiltInRequestMessage));
            }
            *target = credential.token;
        }
        if (endpoint.body_encoding == BodyEncoding::form) {
            if (auto form = encode_form_body(body)) {
                request.body = std::move(*form);
                request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
            } else {
                mark_unsendable(request, "the request body cannot be written as a form");
            }
        } else {
            set_json_body(request, body);
        }
    } else if (spec.id == kFireworksId) {
        auto url = fireworks_usage_url(endpoint, credential, now_ms);
        if (!url) {
            return std::unexpected(std::move(url.error()));
        }
        request.url = std::move(*url);
    }
    add_request_header(request, "Accept", "application/json");
    // An empty header name means that no credential header is sent, as for an entry that carries
    // its token in the body.
    if (!spec.auth_header.empty()) {
        add_request_header(request, spec.auth_header, auth_header_value(spec, credential));
    }
    for (const auto& [name, value] : spec.headers) {
        add_request_header(request, name, value);
    }
    return request;
}

// A Retry-After value is used only when it is visible ASCII.
std::optional<std::string_view> retry_after_value(const ResponseHead& head) {
    const auto value = head.header("retry-after");
    if (!value || !std::ranges::all_of(
                      *value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); })) {
        return std::nullopt;
    }
    return value;
}

// One request sent and its answer judged: the parsed JSON answer, or this request's failure.
std::expected<nlohmann::json, RequestFailure> send_usage_request(AdditionalProviderService& service,
                                                                 const HttpRequest& request) {
    // Used twice: to skip reading an oversized body, and after the status checks to report it. A
    // response without a content length passes here and is caught by the body state instead.
    const auto announced_too_large = [](const ResponseHead& head) {
        return head.content_length && *head.content_length > kProviderResponseLimit;
    };
    const auto read_body = [&](const ResponseHead& head) {
        return head.status >= 200 && head.status <= 299 && !announced_too_large(head);
    };
    auto response = service.client.fetch_limited(request, kProviderResponseLimit, read_body);
    if (!response) {
        return std::unexpected(unavailable(describe_transport_error(response.error())));
    }
    const long status = response->head.status;
    // The status is judged before size and body state, so a refusal or a rate limit is reported as
    // such even though its body was not read. This failure does not stop the read: other endpoints
    // may still accept the credential.
    if (status == 401 || status == 403) {
        return std::unexpected(RequestFailure{.code = ErrorCode::SignInRequired,
                                              .message = std::string(kCredentialRefusedMessage),
                                              .retry_at = std::nullopt,
                                              .last_snapshot = std::nullopt});
    }
    // The only failure here that carries a retry_at, which is what makes fetch_api_usage record a
    // cooldown. The same `now` serves both steps, so a wait of 120 seconds ends exactly 120,000 ms
    // after it.
    if (status == 429) {
        const std::int64_t now = service.clock->now_ms();
        const auto seconds = retry_after_seconds(retry_after_value(response->head), now);
        return std::unexpected(
            RequestFailure{.code = ErrorCode::RateLimited,
                           .message = std::string(kProviderLimitingMessage),
                           .retry_at = now + static_cast<std::int64_t>(seconds) * 1000,
                           .last_snapshot = std::nullopt});
    }
    if (status < 200 || status > 299) {
        return std::unexpected(unavailable(usage_status_failure_message(status)));
    }
    if (announced_too_large(response->head)) {
        return std::unexpected(unavailable(kUsageResponseTooLargeMessage));
    }
    switch (response->body_state) {
    case LimitedBodyState::too_large:
        return std::unexpected(unavailable(kUsageResponseTooLargeMessage));
    case LimitedBodyState::read_failed:
    case LimitedBodyState::not_read:
        return std::unexpected(unavailable(kUsageResponseUnreadableMessage));
    case LimitedBodyState::complete:
        break;
    }
    auto value = parse_json(response->body);
    if (!value) {
        return std::unexpected(unavailable(kUsageResponseFormatMessage));
    }
    return std::move(*value);
}

// Turns a retry time into a wait in whole seconds, at least 30. A time 45,900 ms ahead gives 45
// seconds, one 5,000 ms ahead gives 30, and so does one in the past. The floor also keeps the
// value positive for the unsigned cast.
void record_rate_limit(AdditionalProviderService& service, std::string_view provider_id,
                       const Fingerprint& fingerprint, std::int64_t retry_at) {
    std::lock_guard guard(service.cooldowns.mutex);
    const std::int64_t wait_ms =
        std::max(saturating_sub_ms(retry_at, service.clock->now_ms()), kMinCooldownMs);
    record_cooldown(service.cooldowns.value, provider_id, fingerprint,
                    static_cast<std::uint64_t>(wait_ms / 1000));
}

} // namespace

std::string usage_status_failure_message(long status) {
    return fmt::format("The provider usage request failed (HTTP {}).", status);
}

// Null, an empty array and an empty object all give an empty form. {"b": true, "a": "x y"} becomes
// "a=x+y&b=true". One nested or null member makes the whole body unwritable, rather than being
// dropped silently.
std::optional<std::string> encode_form_body(const nlohmann::json& body) {
    if (body.is_null() || (body.is_array() && body.empty())) {
        return std::string();
    }
    if (!body.is_object()) {
        return std::nullopt;
    }
    // nlohmann keeps object members sorted by name.
    std::string out;
    for (const auto& [name, value] : body.items()) {
        const auto text = form_value_text(value);
        if (!text) {
            return std::nullopt;
        }
        // Even a pair with an empty name and value writes '=', so `out` is empty only before the
        // first pair.
        if (!out.empty()) {
            out.push_back('&');
        }
        append_form_encoded(out, name);
        out.push_back('=');
        append_form_encoded(out, *text);
    }
    return out;
}

// Walks the document one token at a time. The returned pointer refers into `document`, so it holds
// only while the containers on its path are unchanged. An empty pointer designates the document
// itself; other pointers must start with '/'.
nlohmann::json* resolve_json_pointer(nlohmann::json& document, std::string_view pointer) {
    nlohmann::json* current = &document;
    if (pointer.empty()) {
        return current;
    }
    if (pointer.front() != '/') {
        return nullptr;
    }
    pointer.remove_prefix(1);
    for (;;) {
        const std::size_t slash = pointer.find('/');
        const std::string_view raw = pointer.substr(0, slash);
        // "~1" has to be decoded before "~0": "~01" then correctly becomes "~1", while the reverse
        // order would decode it a second time into "/".
        const std::string token = replace_all(replace_all(raw, "~1", "/"), "~0", "~");
        if (current->is_object()) {
            const auto found = current->find(token);
            if (found == current->end()) {
                return nullptr;
            }
            current = &*found;
        } else if (current->is_array()) {
            // An array index is plain decimal digits with no leading zero, so "0" and "10" pass
            // while "01", "-" and an empty token designate nothing.
            if (token.empty() || (token.size() > 1 && token.front() == '0') ||
                !std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; })) {
                return nullptr;
            }
            std::size_t index = 0;
            const auto [end, error] =
                std::from_chars(token.data(), token.data() + token.size(), index);
            // A number too large for size_t is reported by from_chars as an error, so it is
            // refused just like an index past the end.
            if (error != std::errc() || index >= current->size()) {
                return nullptr;
            }
            current = &(*current)[index];
        } else {
            return nullptr;
        }
        if (slash == std::string_view::npos) {
            return current;
        }
        // A trailing slash leaves an empty token for the next round, so "/a/" looks up the member
        // with the empty name inside "a".
        pointer.remove_prefix(slash + 1);
    }
}

AdditionalProviderError additional_error_context(AdditionalProviderService& service,
                                                 std::string_view provider_id,
                                                 const Fingerprint& fingerprint,
                                                 AdditionalProviderError error) {
    {
        std::lock_guard guard(service.cooldowns.mutex);
        // Overwrites in both directions: the incoming retry time is dropped when no cooldown is
        // running. After a rate limit it becomes the recorded end, which may be later than the
        // provider asked for.
        error.retry_at = active_cooldown_until(service.cooldowns.value, provider_id, fingerprint);
    }
    error.last_snapshot.reset();
    const std::int64_t now = service.clock->now_ms();
    std::lock_guard guard(service.results.mutex);
    const auto found = service.results.value.find(provider_id);
    if (found == service.results.value.end() || found->second.fingerprint != fingerprint) {
        return error;
    }
    const std::int64_t age = now - found->second.snapshot.fetched_at;
    // An age of 0 and one of exactly the maximum both count as usable. A negative age, as after
    // the clock was set back, does not.
    if (age < 0 || age > kAdditionalResultMaxAgeMs) {
        return error;
    }
    // The changes below are made to a copy, so the cached reading keeps its own flag and metrics.
    AdditionalSnapshot last = found->second.snapshot;
    last.cached = true;
    // A window whose reset time is now or earlier no longer describes current usage. Metrics
    // without a reset time stay, and the snapshot is attached even if none remain.
    std::erase_if(last.metrics,
                  [&](const Metric& metric) { return metric.reset_at && *metric.reset_at <= now; });
    error.last_snapshot = std::move(last);
    return error;
}

AdditionalResult fetch_api_usage(AdditionalProviderService& service, const ProviderSpec& spec,
                                 std::string_view credential) {
    // Held until the function returns, across all requests. It is taken before the cooldown check,
    // so that check sees cooldowns recorded up to the moment the permit was obtained.
    ReadPermit permit(service.request_permits);
    const Fingerprint fingerprint = fingerprint_credential(credential, std::nullopt);
    // The answer is carried out of the locked block because additional_error_context locks the
    // same mutex; calling it inside would lock twice on one thread.
    bool cooling_down = false;
    {
        std::lock_guard guard(service.cooldowns.mutex);
        cooling_down =
            active_cooldown_until(service.cooldowns.value, spec.id, fingerprint).has_value();
    }
    if (cooling_down) {
        return std::unexpected(additional_error_context(
            service, spec.id, fingerprint,
            RequestFailure{.code = ErrorCode::RateLimited,
                           .message = std::string(kProviderCooldownMessage),
                           .retry_at = std::nullopt,
                           .last_snapshot = std::nullopt}));
    }

    UsageAnswers answers;
    std::vector<RequestFailure> failures;
    for (const Endpoint& endpoint : spec.requests) {
        // Credential and build errors are treated like failed exchanges: they land in `failures`
        // and the loop goes on, with nothing sent for that endpoint.
        auto answer = [&]() -> std::expected<nlohmann::json, RequestFailure> {
            auto resolved = resolve_credential(spec, credential);
            if (!resolved) {
                return std::unexpected(std::move(resolved.error()));
            }
            auto request = build_usage_request(spec, endpoint, *resolved, service.clock->now_ms());
            if (!request) {
                return std::unexpected(std::move(request.error()));
            }
            return send_usage_request(service, *request);
        }();
        if (answer) {
            // If two endpoints share a key, the later successful answer replaces the earlier one.
            answers.insert_or_assign(endpoint.key, std::move(*answer));
            continue;
        }
        if (answer.error().retry_at) {
            record_rate_limit(service, spec.id, fingerprint, *answer.error().retry_at);
        }
        // Must be read before the next line moves the error away. A rate limit ends the loop
        // because further requests would meet the same limit; answers collected so far are still
        // mapped.
        const bool stop = answer.error().code == ErrorCode::RateLimited;
        failures.push_back(std::move(answer.error()));
        if (stop) {
            break;
        }
    }

    AdditionalSnapshot snapshot = new_additional_snapshot(spec, service.clock->now_ms());
    // Runs even with missing or no answers; the mapper decides whether what arrived is enough. It
    // gets the same time that the snapshot carries.
    auto mapped = run_usage_mapper(spec.id, answers, snapshot.fetched_at);
    if (!mapped) {
        // The mapper's own message is used only when every request succeeded. If the first
        // endpoint fails with 401 and the second with 429, the sign-in error is returned, and
        // additional_error_context adds the retry time of the cooldown recorded for the second.
        RequestFailure error =
            failures.empty() ? unavailable(mapped.error()) : std::move(failures.front());
        return std::unexpected(
            additional_error_context(service, spec.id, fingerprint, std::move(error)));
    }
    snapshot.plan = std::move(mapped->plan);
    snapshot.metrics = std::move(mapped->metrics);
    snapshot.amounts = std::move(mapped->amounts);
    snapshot.notice = std::move(mapped->notice);
    snapshot.warning = mapped->warning || !failures.empty();
    // A notice from the mapper takes precedence over the general one; the warning flag is set in
    // either case.
    if (!failures.empty() && !snapshot.notice) {
        snapshot.notice = std::string(kPartialFieldsNotice);
    }
    return snapshot;
}

} // namespace tessaline
