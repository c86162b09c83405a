/*
 * Reads a JSON number as a 64-bit integer only when it fits exactly; floating-point values, even
 * 3.0, and non-numbers give none.
 */
#include "providers/json_integers.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace tessaline {

std::optional<std::int64_t> json_exact_i64(const nlohmann::json& value) {
    // Must come first: is_number_integer is also true for unsigned values, and get would then wrap
    // 9223372036854775808 to a negative number.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<std::uint64_t> json_exact_u64(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    // A value built from a signed C++ integer is stored as signed even when positive, so 5 passes
    // here and -1 gives none.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

} // namespace tessaline
