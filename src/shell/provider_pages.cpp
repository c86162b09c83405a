/*
 * Turns a provider id and a page name into the web address to open, or into one refusal text. The
 * table of fixed pages is searched first, then the catalog, and the address found must pass the
 * check on its form unless it is the one fixed page returned early. Both inputs serve only as
 * lookup keys and do not become part of the address.
 */
#include "shell/provider_pages.h"

#include "providers/catalog/catalog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tessaline::shell {
namespace {

constexpr std::string_view kSecureScheme = "https://";

bool is_lower_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_path_character(char c) {
    return is_lower_alnum(c) || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '/' ||
           c == '_';
}

} // namespace

const ProviderPageAddresses& built_in_provider_pages() {
    static constexpr ProviderPageAddresses addresses{
        .codex_usage = TESSALINE_PAGE_CODEX_USAGE,
        .codex_status = TESSALINE_PAGE_CODEX_STATUS,
        .claude_usage = TESSALINE_PAGE_CLAUDE_USAGE,
        .claude_status = TESSALINE_PAGE_CLAUDE_STATUS,
        .cursor_usage = TESSALINE_PAGE_CURSOR_USAGE,
        .cursor_status = TESSALINE_PAGE_CURSOR_STATUS,
        .repository = TESSALINE_PAGE_REPOSITORY,
    };
    return addresses;
}

bool provider_page_address_allowed(std::string_view address) {
    if (!address.starts_with(kSecureScheme)) {
        return false;
    }
    const std::string_view rest = address.substr(kSecureScheme.size());
    // Without a slash the host is the whole rest, so in "a.b?x" the "?" lands in the host and is
    // refused there.
    const std::string_view host = rest.substr(0, rest.find('/'));
    // The dot test must come first: an empty host has no dot, so front() and back() are not called
    // on an empty view, which would be undefined.
    if (host.find('.') == std::string_view::npos || host.front() == '-' || host.front() == '.' ||
        host.back() == '-' || host.back() == '.') {
        return false;
    }
    const bool host_ok =
        std::ranges::all_of(host, [](char c) { return is_lower_alnum(c) || c == '-' || c == '.'; });
    return host_ok && std::ranges::all_of(rest, is_path_character);
}

std::expected<std::string, std::string> provider_page_address(std::string_view provider_id,
                                                              std::string_view page,
                                                              const ProviderPageAddresses& fixed) {
    struct FixedPage {
        std::string_view provider_id;
        std::string_view page;
        std::string_view address;
    };
    // The first row must stay first: the comparison with begin() below exempts whichever row
    // stands there from the address check.
    const std::array<FixedPage, 7> pages = {{
        {"codex", "usage", fixed.codex_usage},
        {"codex", "status", fixed.codex_status},
        {"claude", "usage", fixed.claude_usage},
        {"claude", "status", fixed.claude_status},
        {"cursor", "usage", fixed.cursor_usage},
        {"cursor", "status", fixed.cursor_status},
        {"tessaline", "repository", fixed.repository},
    }};
    std::string address;
    const auto found = std::ranges::find_if(pages, [&](const FixedPage& candidate) {
        return candidate.provider_id == provider_id && candidate.page == page;
    });
    if (found != pages.end()) {
        // The Codex usage page carries the query that picks its overview tab; it is a build
        // setting of ours, never something the page or the catalog supplies.
        if (found == pages.begin()) {
            return std::string(found->address);
        }
        address = found->address;
    } else {
        const auto entry = find_provider_spec(provider_id);
        // A fixed provider with a page outside the table, such as "codex" with "settings", also
        // gets here and is refused because only "usage" is served from the catalog.
        if (!entry || page != "usage") {
            return std::unexpected(std::string(kUnknownProviderPageText));
        }
        address = entry->get().dashboard;
    }
    // An address that fails the check gives the same text as an unknown page, so the caller cannot
    // tell the two apart.
    if (!provider_page_address_allowed(address)) {
        return std::unexpected(std::string(kUnknownProviderPageText));
    }
    return address;
}

} // namespace tessaline::shell
