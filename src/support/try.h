#pragma once

#include <expected>
#include <utility>

// TRY(expr): the value of `expr`, a std::expected, or else a return of its error from the
// enclosing function, whose own std::expected takes that error type. It keeps the error paths of
// a body one line long:
//
//     std::expected<Config, std::string> load(const std::filesystem::path& path) {
//         const std::string text = TRY(read_text(path));
//         return parse_config(text);
//     }
//
// A GNU statement expression (g++ and clang both have them), so the macro can return from the
// enclosing function and still yield a value. For std::expected<void, E> it yields nothing.
#define TRY(...)                                                                                   \
    __extension__({                                                                                \
        auto&& tessaline_try_result = (__VA_ARGS__);                                               \
        if (!tessaline_try_result.has_value()) {                                                   \
            return std::unexpected(                                                                \
                std::forward<decltype(tessaline_try_result)>(tessaline_try_result).error());       \
        }                                                                                          \
        *std::forward<decltype(tessaline_try_result)>(tessaline_try_result);                       \
    })
