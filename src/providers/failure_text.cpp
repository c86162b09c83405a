#include "providers/failure_text.h"

#include <algorithm>
#include <mutex>

namespace tessaline {

namespace {

// The table is filled while the program starts, by the declarations themselves; a declaration
// whose initialisation the implementation defers may still join it later, so it is guarded.
struct Declarations {
    std::mutex mutex;
    std::vector<DeclaredFailure> entries;
    std::vector<std::string_view> conflicts;
};

// Never destroyed: a worker that is still finishing a refresh while the program exits may look a
// text up after the static objects are gone.
Declarations& declarations() {
    static Declarations& table = *new Declarations;
    return table;
}

} // namespace

FailureText::FailureText(std::string_view text, FailureKind kind) : text_(text), kind_(kind) {
    Declarations& table = declarations();
    std::lock_guard lock(table.mutex);
    const auto same = std::ranges::find(table.entries, text, &DeclaredFailure::text);
    if (same == table.entries.end()) {
        table.entries.push_back({text, kind});
    } else if (same->kind != kind &&
               std::ranges::find(table.conflicts, text) == table.conflicts.end()) {
        table.conflicts.push_back(text);
    }
}

std::optional<FailureKind> declared_failure_kind(std::string_view message) {
    Declarations& table = declarations();
    std::lock_guard lock(table.mutex);
    const auto found = std::ranges::find(table.entries, message, &DeclaredFailure::text);
    if (found == table.entries.end()) {
        return std::nullopt;
    }
    return found->kind;
}

std::vector<DeclaredFailure> declared_failures() {
    Declarations& table = declarations();
    std::lock_guard lock(table.mutex);
    return table.entries;
}

std::vector<std::string_view> conflicting_failure_texts() {
    Declarations& table = declarations();
    std::lock_guard lock(table.mutex);
    return table.conflicts;
}

} // namespace tessaline
