# The release in one place: its number is the project version, its date the
# one CHANGELOG.md gives the version's entry ("## [1.1] - 2026-12-25"), and
# the lines --version shows after the number are set here. The packages, the
# man pages' footers, --version and the Windows version resource take them
# from these variables; a version without its entry in CHANGELOG.md does not
# configure.
set(VORN_AUTHORS "The vornc and vornt developers")
set(VORN_COPYRIGHT "Copyright (c) 2026 ${VORN_AUTHORS}")
# LICENSE is the MIT License (Debian's name for it is Expat).
set(VORN_LICENSE "MIT License")
set(VORN_LICENSE_LINE "License MIT: free to use, change and pass on, with NO WARRANTY; see LICENSE.")
# No public address of the source is known yet: the README's name for it.
set(VORN_SOURCE "the vornc and vornt repository; its README.md tells how to build it.")

set(VORN_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VORN_CHANGELOG})
file(READ ${VORN_CHANGELOG} changelog)
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
string(REGEX MATCH "\n## \\[${version_pattern}\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\n"
       entry "\n${changelog}")
if(NOT entry)
  message(FATAL_ERROR
          "CHANGELOG.md has no entry '## [${PROJECT_VERSION}] - YYYY-MM-DD' for the project version")
endif()
set(VORN_RELEASE_DATE ${CMAKE_MATCH_1})
# frontend/release.h for `target`'s code (and its users): the release as
# --version names it.
function(vorn_release_header target)
  set(directory ${PROJECT_BINARY_DIR}/generated)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/release.h.in ${directory}/frontend/release.h @ONLY)
  target_include_directories(${target} PUBLIC ${directory})
endfunction()
