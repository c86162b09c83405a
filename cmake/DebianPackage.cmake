# The Debian package of the release executable: `scripts/build deb` makes it in build-release/ with
# cpack. It holds what `cmake --install` installs, installed under /usr whatever the tree's own
# install prefix, and in /usr/share/doc/tessaline the
# copyright file (with the licences of the page's packages bundled into the executable) and the
# changelog. Its Depends are computed from the linked libraries by dpkg-shlibdeps.
include(GNUInstallDirs)
find_program(TESSALINE_NODE node REQUIRED)
find_program(TESSALINE_GZIP gzip REQUIRED)
set(TESSALINE_PACKAGE_CONTACT "Tessaline <${TESSALINE_SUPPORT_EMAIL}>")
set(doc ${CMAKE_BINARY_DIR}/doc)

add_custom_command(
  OUTPUT ${doc}/copyright
  COMMAND ${TESSALINE_NODE} ${PROJECT_SOURCE_DIR}/ui/scripts/debian-copyright.mjs
          ${PROJECT_SOURCE_DIR}/ui ${TESSALINE_PACKAGE_CONTACT} ${TESSALINE_PAGE_REPOSITORY} ${doc}/copyright
  DEPENDS ${PROJECT_SOURCE_DIR}/ui/scripts/debian-copyright.mjs ${PROJECT_SOURCE_DIR}/ui/scripts/notices.mjs
          ${PROJECT_SOURCE_DIR}/ui/package-lock.json
  COMMENT "Writing the package's copyright file"
  VERBATIM)

# A native package's changelog: one entry for this version, dated by the commit it is built from.
execute_process(COMMAND git log -1 --format=%cD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT date)
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
file(WRITE ${doc}/changelog "tessaline (${PROJECT_VERSION}) unstable; urgency=medium

  * Tessaline ${PROJECT_VERSION}.

 -- ${TESSALINE_PACKAGE_CONTACT}  ${date}
")
add_custom_command(
  OUTPUT ${doc}/changelog.gz
  COMMAND ${TESSALINE_GZIP} -9nkf ${doc}/changelog
  DEPENDS ${doc}/changelog
  VERBATIM)
add_custom_target(tessaline_package_docs ALL DEPENDS ${doc}/copyright ${doc}/changelog.gz)
install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TESSALINE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AI coding-assistant allowances in the tray")
set(CPACK_PACKAGE_DESCRIPTION "Tessaline shows how much of their AI coding-assistant allowances a user has
left: quota meters with reset countdowns and pace, balances, history and
costs for Claude, Codex, Cursor and a catalog of further providers, in a
panel opened from the tray. Every read is read-only.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSALINE_PAGE_REPOSITORY})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
