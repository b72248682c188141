# The release in one place: its number is the project version, its date the
# one CHANGELOG.md gives the version's entry ("## [1.1] - 2027-01-03"), and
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
# The four numbers of a Windows version: 1.1 is 1,1,0,0.
set(VORN_VERSION_NUMBERS ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND VORN_VERSION_NUMBERS ",0")
  else()
    string(APPEND VORN_VERSION_NUMBERS ",${PROJECT_VERSION_${part}}")
  endif()
endforeach()
string(REPLACE "," "." VORN_VERSION_DOTS ${VORN_VERSION_NUMBERS})

# frontend/release.h for `target`'s code (and its users): the release as
# --version names it.
function(vorn_release_header target)
  set(directory ${PROJECT_BINARY_DIR}/generated)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/release.h.in ${directory}/frontend/release.h @ONLY)
  target_include_directories(${target} PUBLIC ${directory})
endfunction()

# The description a man page's NAME line gives ("vornc \- decode ..."), with
# a capital first letter: "Decode ...".
function(vorn_man_page_description page variable)
  file(STRINGS ${page} lines)
  list(FIND lines ".SH NAME" at)
  math(EXPR at "${at} + 1")
  list(GET lines ${at} name_line)
  if(NOT name_line MATCHES "^[a-z.]+ \\\\- ([^\\\\]+)$")
    message(FATAL_ERROR "${page}: the NAME line '${name_line}' is no plain 'name \\- description'")
  endif()
  string(SUBSTRING "${CMAKE_MATCH_1}" 0 1 first)
  string(SUBSTRING "${CMAKE_MATCH_1}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(${variable} "${first}${rest}" PARENT_SCOPE)
endfunction()

# The Windows resources of program `target`: its application manifest and
# its version information, from the templates in packaging/windows/, compiled
# into the program by the resource compiler; the description is that of the
# program's man page `page`.
function(vorn_windows_resources target page)
  set(VORN_PROGRAM ${target})
  vorn_man_page_description(${page} VORN_DESCRIPTION)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  set(directory ${PROJECT_BINARY_DIR}/resources/${target})
  set(VORN_MANIFEST ${directory}/${target}.exe.manifest)
  set(templates ${PROJECT_SOURCE_DIR}/packaging/windows)
  configure_file(${templates}/vorn.exe.manifest.in ${VORN_MANIFEST} @ONLY)
  configure_file(${templates}/vorn.rc.in ${directory}/${target}.rc @ONLY)
  set_source_files_properties(${directory}/${target}.rc TARGET_DIRECTORY ${target}
                              PROPERTIES OBJECT_DEPENDS ${VORN_MANIFEST})
  target_sources(${target} PRIVATE ${directory}/${target}.rc)
endfunction()
