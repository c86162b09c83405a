#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tessaline {

// Integers as providers and our own files write them. The reader keeps an integer's exact value
// (non-negative ones as unsigned, negative ones as signed) and turns anything written with a
// fraction or an exponent into a double, which these refuse: "5.0" is not an integer here.

// An integer that fits a signed 64-bit value.
std::optional<std::int64_t> json_exact_i64(const nlohmann::json& value);

// A non-negative integer that fits an unsigned 64-bit value.
std::optional<std::uint64_t> json_exact_u64(const nlohmann::json& value);

} // namespace tessaline
