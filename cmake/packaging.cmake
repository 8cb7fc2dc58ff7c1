# What "make install" puts where, and the Debian package CPack makes of it
# ("./run package"). The program finds its help file and manual in
# ../share/kinledger beside its bin/, so the tree works under any prefix.

# Installing and packaging take what is built: "./run package" builds first,
# and the package test, which runs after the build, then need not look over
# every target again (nor start a build while other tests run).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(KL_PACKAGE_MAINTAINER "KINLEDGER maintainers <kinledger@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

# The changelog's newest entry names the version the package is built as:
# a new version needs a new entry.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog KL_CHANGELOG_TOP LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
if(NOT KL_CHANGELOG_TOP MATCHES "^kinledger \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must begin with an entry for kinledger (${PROJECT_VERSION})")
endif()

# The manual page carries the version; it and the changelogs go out
# compressed as Debian wants them (gzip -9, no name or time stamp inside).
set(KL_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
configure_file(${CMAKE_SOURCE_DIR}/docs/kinledger.1.in ${KL_PACKAGE_DIR}/kinledger.1 @ONLY)
set(KL_COMPRESSED "")
foreach(pair "${KL_PACKAGE_DIR}/kinledger.1=kinledger.1.gz"
             "${CMAKE_SOURCE_DIR}/packaging/changelog=changelog.gz"
             "${CMAKE_SOURCE_DIR}/README.md=README.md.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${KL_PACKAGE_DIR}/${to}
    COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${from} ${KL_PACKAGE_DIR}/${to}
    DEPENDS ${from} VERBATIM)
  list(APPEND KL_COMPRESSED ${KL_PACKAGE_DIR}/${to})
endforeach()
add_custom_target(kl_package_files ALL DEPENDS ${KL_COMPRESSED})

install(TARGETS kinledger DESTINATION bin)
install(FILES docs/kinldg.hlp docs/manual.txt DESTINATION share/kinledger)
install(FILES ${KL_PACKAGE_DIR}/kinledger.1.gz DESTINATION share/man/man1)
install(FILES packaging/kinledger.bash DESTINATION share/bash-completion/completions
        RENAME kinledger)
install(FILES ${KL_PACKAGE_DIR}/README.md.gz ${KL_PACKAGE_DIR}/changelog.gz packaging/copyright
        DESTINATION share/doc/kinledger)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kinledger)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, as dpkg-shlibdeps finds them; cairo and
# Pango, which it loads when it draws a chart; and the font the charts are
# set in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcairo2 (>= 1.16.0), libpango-1.0-0 (>= 1.44.0), libpangocairo-1.0-0 (>= 1.44.0), fonts-dejavu-core")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven genealogy program for the text terminal")
set(CPACK_PACKAGE_DESCRIPTION
"KINLEDGER keeps a family database on an 80x25 colour text terminal,
driven entirely from the keyboard: individuals with their dates and places
and the dates of the LDS ordinances, marriages with their children in order,
place names entered once and chosen again, and notes.

From the family screen you move to any relative, find people by name, by
number or in a four-generation tree, and add and edit people and marriages.
The program prints pedigree charts, family group sheets, lists and LDS
ordinance submission forms, draws pedigree and descendant charts as PDF or
SVG, and reads and writes GEDCOM 5.5.1.")
include(CPack)
