# Writes a C++ source that holds the bytes of one data file as a std::string_view, so a data file
# kept in the tree as itself (a real .json file, say) is compiled into the executable unchanged.
#   cmake -DIN=<data file> -DOUT=<source to write> -DSYMBOL=<name in namespace tessaline> -P EmbedData.cmake
# The bytes go in as an array of hex character literals: no quoting or delimiter of a string
# literal can clash with them, and bytes above 0x7f (a program's, say) are no narrowing.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
get_filename_component(name ${IN} NAME)
file(WRITE ${OUT}.new "// Generated at build time from ${name}; do not edit.
#include <string_view>
namespace tessaline {
namespace {
// One zero byte more, so that an empty file still makes a valid array.
const char ${SYMBOL}_bytes[] = {
${bytes}'\\0'};
} // namespace
extern const std::string_view ${SYMBOL};
const std::string_view ${SYMBOL}{${SYMBOL}_bytes, sizeof ${SYMBOL}_bytes - 1};
} // namespace tessaline
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
