# Installs the desktop entry with the installed executable's path, taken at install time so that
# `cmake --install <build> --prefix <folder>` points the entry at that folder's executable.
# Characters a desktop entry gives a meaning inside a quoted argument are escaped; "%" doubled.
set(program "${CMAKE_INSTALL_PREFIX}/${TESSALINE_INSTALL_BINDIR}/tessaline")
string(REPLACE "\\" "\\\\\\\\" program "${program}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\\\${special}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
set(TESSALINE_EXEC "\"${program}\"")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TESSALINE_INSTALL_DATADIR}/applications/app.tessaline.desktop.desktop")
message(STATUS "Installing: ${target}")
configure_file("${TESSALINE_DESKTOP_ENTRY_TEMPLATE}" "${target}" @ONLY)
