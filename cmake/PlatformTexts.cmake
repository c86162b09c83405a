# Writes the C++ header of the table of texts that name the desktop's own facilities: one
# constant per entry holding its English text, which is what the core sends; the page reads the
# same table for the translations.
#   cmake -DIN=<platform_texts.json> -DOUT=<header to write> -P PlatformTexts.cmake
file(READ ${IN} document)
string(JSON count LENGTH "${document}")
if(count EQUAL 0)
  message(FATAL_ERROR "${IN} holds no texts")
endif()
math(EXPR last "${count} - 1")
set(constants "")
set(rows "")
foreach(index RANGE ${last})
  string(JSON name MEMBER "${document}" ${index})
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "${IN}: \"${name}\" is not a lower-case name")
  endif()
  string(JSON type TYPE "${document}" ${name} en)
  if(NOT type STREQUAL "STRING")
    message(FATAL_ERROR "${IN}: the English text of \"${name}\" is not a string")
  endif()
  string(JSON text GET "${document}" ${name} en)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(APPEND constants "inline constexpr std::string_view ${name} =\n    \"${text}\";\n")
  string(APPEND rows "    {\"${name}\", ${name}},\n")
endforeach()
get_filename_component(source_name ${IN} NAME)
file(WRITE ${OUT}.new "// Generated at build time from ${source_name}; do not edit.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace tessaline::platform_text {

${constants}
// Every text by its name in the table, in name order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, ${count}> all = {{
${rows}}};

} // namespace tessaline::platform_text
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
