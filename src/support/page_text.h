#pragma once

#include <cstddef>

namespace tessaline {

// Marks an English text that the page shows to the user as it stands: an error or status
// message, a metric or amount label, a plan name, a notice. The page keeps a translation of
// every marked text in each of its languages and finds them by this mark, so a text shown on
// the page is written as page_text("...") where it is defined. The text passes through as the
// same string literal. Texts with inserted values cannot be looked up whole and are not marked.
template <std::size_t N> consteval const char (&page_text(const char (&text)[N]))[N] {
    return text;
}

} // namespace tessaline
