#pragma once

// Our failure texts with what each asks of the user. A failure reaches the panel as an English
// sentence that has often travelled far as plain text (through a reader's error, a result cache,
// a Codex lookup's outcome); the record built from it takes its class and its offer from the
// declaration of that sentence, never from its words.

#include <optional>
#include <string_view>
#include <vector>

namespace tessaline {

// The class of a failed refresh, which tells the panel a sign-in problem from a rate limit from a
// passing failure. The panel's badge follows it.
enum class ErrorCode { RateLimited, SignInRequired, Unavailable };

// What the panel offers for a failed refresh that it cannot simply wait out: installing the
// missing command-line tool, signing in again, or trying again. The panel's button follows it.
enum class FailureKind { CliMissing, SignIn, Other };

// The code of a failure of `kind`: a sign-in problem carries the sign-in badge, and nothing else
// does, so the badge and the offer of a card always agree. A retry time overrides it.
constexpr ErrorCode failure_code(FailureKind kind, bool rate_limited) {
    if (rate_limited) {
        return ErrorCode::RateLimited;
    }
    return kind == FailureKind::SignIn ? ErrorCode::SignInRequired : ErrorCode::Unavailable;
}

// One of our failure texts and its kind, declared once, where the text is defined:
//     inline const FailureText kSomething{page_text("..."), FailureKind::SignIn};
// Making one enters it in the table of declared failure texts, before anything can send it (a
// declaration is initialised before its first use), so a message made from it keeps its kind
// however it travels. It reads as the text itself wherever a text is expected.
class FailureText {
public:
    FailureText(std::string_view text, FailureKind kind);

    std::string_view text() const { return text_; }
    FailureKind kind() const { return kind_; }
    ErrorCode code() const { return failure_code(kind_, false); }

    operator std::string_view() const { return text_; }
    friend bool operator==(const FailureText& declared, std::string_view message) {
        return declared.text_ == message;
    }

private:
    std::string_view text_;
    FailureKind kind_;
};

// A declared text with its kind, as the table holds it.
struct DeclaredFailure {
    std::string_view text;
    FailureKind kind;

    bool operator==(const DeclaredFailure&) const = default;
};

// The kind declared for `message`, when it is one of our failure texts.
std::optional<FailureKind> declared_failure_kind(std::string_view message);

// Every declaration made so far, in the order they were made.
std::vector<DeclaredFailure> declared_failures();

// The texts declared more than once with different kinds. There must be none: such a text gets
// whichever kind was declared first, and the order of declarations in different files is not
// fixed.
std::vector<std::string_view> conflicting_failure_texts();

} // namespace tessaline
