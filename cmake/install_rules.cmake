# What `cmake --install` puts where, and so what the packages hold: the
# plug-in (stripped), the header, the names list a host library must export,
# a CMake package for hosts, a minimal host as an example, the documents and,
# with the update check, the maker's checker of the version file (component
# "plugin"); and the debug information of each binary that has some, in
# files of its own (component "debug"). On Windows everything sits in
# one folder, as a host ships it: the DLL with the DLLs it needs beside it.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/select_notices.cmake)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME plugin)

# Folders of the installed tree are 755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A plug-in without the update check is a package of its own name, so that
# no one takes it for the one that checks. One for Qt 6 hosts is one of its
# own name too, installed beside Qt 5's: its files lie in folders of that
# name.
set(lic_checking_package_name quellvantor-lic)
set(lic_qt_folder_suffix "")
if(NOT LIC_QT_MAJOR EQUAL 5)
  set(lic_qt_folder_suffix -qt${LIC_QT_MAJOR})
  string(APPEND lic_checking_package_name ${lic_qt_folder_suffix})
endif()
if(LIC_UPDATE_CHECK)
  set(lic_package_name ${lic_checking_package_name})
else()
  set(lic_package_name ${lic_checking_package_name}-nocheck)
endif()
set(LIC_PACKAGE_NAME ${lic_package_name} CACHE INTERNAL "")
# The maintainer named in the .deb: "Name <address>", as Debian asks. Unset,
# the maker's name alone; no address is made up for it.
set(MAINTAINER "" CACHE STRING "The packages' maintainer, \"Name <address>\" (default: MAKER_NAME)")
if(MAINTAINER)
  set(LIC_PACKAGE_CONTACT "${MAINTAINER}")
else()
  set(LIC_PACKAGE_CONTACT "${MAKER_NAME}")
endif()
# The changelog's trailer cannot do without an address: with none given it
# names one under the reserved .invalid domain, which reaches no one and
# can be taken for no one's.
if(LIC_PACKAGE_CONTACT MATCHES "<[^>]*>$")
  set(LIC_CHANGELOG_CONTACT "${LIC_PACKAGE_CONTACT}")
else()
  set(LIC_CHANGELOG_CONTACT "${LIC_PACKAGE_CONTACT} <none@maintainer.invalid>")
endif()
if(WIN32)
  set(LIC_INSTALL_PLUGINDIR .)
  set(LIC_INSTALL_DATADIR .)
  set(LIC_INSTALL_DOCDIR .)
  set(LIC_INSTALL_CMAKEDIR cmake)
  # Each DLL's debug file beside it, where gdb follows the debug link.
  set(LIC_INSTALL_DEBUGDIR .)
  set(LIC_INSTALL_BINDIR .)
  set(lic_debug_layout NAME)
  set(lic_plugin_file quellvantorLic.dll)
else()
  set(LIC_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/quellvantor${lic_qt_folder_suffix})
  set(LIC_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quellvantor-lic${lic_qt_folder_suffix})
  set(LIC_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${lic_package_name})
  # find_package(QuellvantorLic) looks in QuellvantorLic* folders too.
  set(LIC_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuellvantorLic${lic_qt_folder_suffix})
  # Found by build id: gdb's debug-file-directory, <prefix>/lib/debug.
  set(LIC_INSTALL_DEBUGDIR lib/debug)
  set(LIC_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(lic_debug_layout BUILD_ID)
  set(lic_plugin_file ${CMAKE_SHARED_MODULE_PREFIX}quellvantorLic${CMAKE_SHARED_MODULE_SUFFIX})
endif()
# The files the CMake package hands to a host, relative to the prefix.
if(WIN32)
  set(LIC_INSTALL_PLUGIN_FILE ${lic_plugin_file})
  set(LIC_INSTALL_HOST_NAMES_FILE host-names.txt)
else()
  set(LIC_INSTALL_PLUGIN_FILE ${LIC_INSTALL_PLUGINDIR}/${lic_plugin_file})
  set(LIC_INSTALL_HOST_NAMES_FILE ${LIC_INSTALL_DATADIR}/host-names.txt)
endif()

install(TARGETS quellvantorLic LIBRARY DESTINATION ${LIC_INSTALL_PLUGINDIR})
if(WIN32)
  install(FILES ${LIC_WINDOWS_PLUGIN_DLLS} DESTINATION ${LIC_INSTALL_PLUGINDIR})
  set(lic_strip_files ${lic_plugin_file} ${LIC_WINDOWS_PLUGIN_DLL_NAMES})
  set(lic_debug_sources $<TARGET_FILE:quellvantorLic> ${LIC_WINDOWS_PLUGIN_DLLS})
else()
  set(lic_strip_files ${lic_plugin_file})
  set(lic_debug_sources $<TARGET_FILE:quellvantorLic>)
endif()
# The maker's checker (tools/version-check), where the plug-in checks: on
# Linux a program on the path, with its manual page; on Windows beside the
# DLLs it shares with the plug-in.
set(lic_checker_strip "")
if(TARGET quellvantor-lic-check)
  install(TARGETS quellvantor-lic-check RUNTIME DESTINATION ${LIC_INSTALL_BINDIR})
  list(APPEND lic_debug_sources $<TARGET_FILE:quellvantor-lic-check>)
  if(WIN32)
    list(APPEND lic_strip_files quellvantor-lic-check${CMAKE_EXECUTABLE_SUFFIX})
  else()
    set(lic_checker_strip quellvantor-lic-check)
  endif()
endif()
# Strips what was just installed (never the build's own files, which the
# tests and debuggers use). MSVC keeps its debug information apart anyway.
# The debug information was copied out at build time, so that the debug
# package can be installed on its own.
# The debug files' places for the CMake package: written with them at
# build time, none where there are none.
set(lic_debug_list_file ${PROJECT_BINARY_DIR}/QuellvantorLicDebugFiles.cmake)
if(CMAKE_STRIP AND CMAKE_OBJCOPY AND CMAKE_OBJDUMP AND (WIN32 OR CMAKE_READELF))
  set(lic_debug_build_dir ${PROJECT_BINARY_DIR}/debug-files)
  # "|" between the files: a ";" would split the argument.
  string(REPLACE ";" "|" lic_debug_list "${lic_debug_sources}")
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debug-files.stamp
    BYPRODUCTS ${lic_debug_list_file}
    COMMAND ${CMAKE_COMMAND} "-DLIC_FILES=${lic_debug_list}" -DLIC_DEBUG_DIR=${lic_debug_build_dir}
            -DLIC_LAYOUT=${lic_debug_layout} -DLIC_OBJCOPY=${CMAKE_OBJCOPY} -DLIC_OBJDUMP=${CMAKE_OBJDUMP}
            -DLIC_READELF=${CMAKE_READELF} -DLIC_STAMP=${PROJECT_BINARY_DIR}/debug-files.stamp
            -DLIC_DEBUG_LIST=${lic_debug_list_file} -DLIC_DEBUG_INSTALL_DIR=${LIC_INSTALL_DEBUGDIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/split_debug.cmake
    DEPENDS quellvantorLic $<TARGET_NAME_IF_EXISTS:quellvantor-lic-check> ${lic_debug_sources}
            ${PROJECT_SOURCE_DIR}/cmake/split_debug.cmake
            ${PROJECT_SOURCE_DIR}/cmake/debug_file_name.cmake
    COMMENT "Copying out the debug information of the installed binaries"
    VERBATIM)
  add_custom_target(lic_debug_files ALL DEPENDS ${PROJECT_BINARY_DIR}/debug-files.stamp)
  # lic_install_stripped(<folder below the prefix> <file names...>): strips
  # those binaries once they are installed there.
  function(lic_install_stripped folder)
    install(CODE "
      set(LIC_STRIP \"${CMAKE_STRIP}\")
      set(LIC_OBJCOPY \"${CMAKE_OBJCOPY}\")
      set(LIC_READELF \"${CMAKE_READELF}\")
      set(LIC_DIR \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}\")
      set(LIC_FILES \"${ARGN}\")
      set(LIC_DEBUG_DIR \"${lic_debug_build_dir}\")
      set(LIC_LAYOUT ${lic_debug_layout})
      include(\"${PROJECT_SOURCE_DIR}/cmake/strip_installed.cmake\")")
  endfunction()
  lic_install_stripped(${LIC_INSTALL_PLUGINDIR} ${lic_strip_files})
  if(lic_checker_strip)
    lic_install_stripped(${LIC_INSTALL_BINDIR} ${lic_checker_strip})
  endif()
  install(DIRECTORY ${lic_debug_build_dir}/ DESTINATION ${LIC_INSTALL_DEBUGDIR} COMPONENT debug)
  set(lic_with_debug_files ON)
else()
  file(WRITE ${lic_debug_list_file} "set(_lic_debug_files \"\")\n")
endif()

# Qt 6's package holds the same headers in a folder of its own, beside Qt 5's.
if(lic_qt_folder_suffix AND NOT WIN32)
  set(LIC_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quellvantor-lic${lic_qt_folder_suffix})
else()
  set(LIC_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/plugin/include/quellvantor_lic.h ${LIC_VERSION_HEADER}
  DESTINATION ${LIC_INSTALL_INCLUDEDIR})
install(FILES ${LIC_HOST_NAMES_OUTPUT} DESTINATION ${LIC_INSTALL_DATADIR})

# What the plug-in was built for, readable in every package.
if(WIN32)
  # Debian's MinGW-w64 GCC gives its version as "12-posix" alone.
  get_filename_component(lic_compiler "${CMAKE_CXX_COMPILER}" NAME)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
    OUTPUT_VARIABLE lic_compiler_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(lic_platform "Windows x86-64, ${lic_compiler} ${lic_compiler_version} (MinGW-w64, posix threads, SEH)")
  set(lic_qt_built "Qt ${Qt${LIC_QT_MAJOR}Core_VERSION}")
  if(EXISTS "${LIC_WINDOWS_QT_PREFIX}/.quellvantor-complete")
    file(STRINGS "${LIC_WINDOWS_QT_PREFIX}/.quellvantor-complete" lic_qt_source LIMIT_COUNT 1)
    if(LIC_QT_MAJOR EQUAL 5)
      set(lic_qt_source_package qtbase-opensource-src)
    else()
      set(lic_qt_source_package qt6-base)
    endif()
    string(APPEND lic_qt_built ", from Debian's ${lic_qt_source_package} ${lic_qt_source} (bundled)")
  endif()
else()
  set(lic_platform "Linux ${CMAKE_SYSTEM_PROCESSOR}, ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
  set(lic_qt_built "Qt ${Qt${LIC_QT_MAJOR}Core_VERSION} (the system's)")
endif()
# The CA certificates an HTTPS check trusts alone, each with its SHA-256
# fingerprint (cmake/pinned_ca.cmake).
get_target_property(LIC_PINNED_CA_SUBJECTS lic_settings LIC_PINNED_CA_SUBJECTS)
get_target_property(LIC_PINNED_CA_SHA256 lic_settings LIC_PINNED_CA_SHA256)
if(LIC_UPDATE_CHECK)
  lic_product_title(lic_build_title)
  set(lic_build_update "Update server: ${lic_update_scheme}://${WEBSITE_ADDRESS}/lastQuellvantorVersion.txt")
  if(LIC_PINNED_CA_SUBJECTS)
    lic_pinned_ca_lines(lic_build_trust "${LIC_PINNED_CA_SUBJECTS}" "${LIC_PINNED_CA_SHA256}"
      "Pinned CA: <subject>; SHA-256 fingerprint <fingerprint>")
    string(APPEND lic_build_update "\n${lic_build_trust}")
  elseif(LIC_UPDATE_HTTPS)
    string(APPEND lic_build_update "\nTrusted CAs: the system's root certificates")
  endif()
else()
  set(lic_build_title "${LIC_BUILD_IDENTITY}")
  set(lic_build_update "Update server: none, no update check (the plug-in never contacts a server)")
  set(lic_qt_built "no Qt library (the plug-in uses none)")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/BUILD-INFO.in ${PROJECT_BINARY_DIR}/BUILD-INFO @ONLY)

# The notices of what this package carries, from the complete ones.
if(WIN32)
  set(lic_platform_name Windows)
else()
  set(lic_platform_name Linux)
endif()
lic_write_notices(${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES
  ${lic_platform_name} ${LIC_UPDATE_CHECK} ${LIC_QT_MAJOR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES)

# The README of the packages, for host developers: what this package holds
# and where, the first steps, where the reference is. Every path it names is
# one of this package's (scripts/check-release.sh checks it); the source's
# README.md is the maintainers'.
if(WIN32)
  set(lic_readme_fragment windows)
  set(LIC_README_QT_VERSION ${Qt${LIC_QT_MAJOR}Core_VERSION})
  set(LIC_README_WINDOWS_DLLS "")
  foreach(lic_dll IN LISTS LIC_WINDOWS_PLUGIN_DLL_NAMES)
    if(lic_dll MATCHES "^\\$<TARGET_FILE_NAME:(.*)>$")
      get_target_property(lic_dll ${CMAKE_MATCH_1} IMPORTED_LOCATION_RELEASE)
      get_filename_component(lic_dll "${lic_dll}" NAME)
    endif()
    list(APPEND LIC_README_WINDOWS_DLLS "`${lic_dll}`")
  endforeach()
  list(JOIN LIC_README_WINDOWS_DLLS ", " LIC_README_WINDOWS_DLLS)
  if(LIC_UPDATE_CHECK)
    set(LIC_README_WINDOWS_AGAINST " against Qt ${Qt${LIC_QT_MAJOR}Core_VERSION} (Core and Network, TLS through
Windows' Schannel)")
    set(LIC_README_WINDOWS_QT "A Windows host that uses Qt builds against the Qt whose DLLs this zip
carries: the Qt kit of the release
(`${lic_package_name}-${PROJECT_VERSION}-win64-qt-${Qt${LIC_QT_MAJOR}Core_VERSION}-sdk.zip`), whose tools run
on a Debian 12 machine that cross-builds with MinGW-w64
(`apt-get install cmake g++-mingw-w64-x86-64-posix wine64`).")
  else()
    set(LIC_README_WINDOWS_AGAINST ", and use no Qt")
    set(LIC_README_WINDOWS_QT "This build of the plug-in uses no Qt: a Windows host that uses Qt
builds against a Qt 5.15 for MinGW-w64 of that kind, its own or the Qt kit of the release with
the update check (`quellvantor-lic-${PROJECT_VERSION}-win64-qt-<Qt version>-sdk.zip`), on a
Debian 12 machine that cross-builds with MinGW-w64
(`apt-get install cmake g++-mingw-w64-x86-64-posix wine64`).")
  endif()
else()
  set(lic_readme_fragment linux)
  set(LIC_README_QT_VERSION "<Qt version>")
  if(LIC_QT_MAJOR EQUAL 5)
    set(LIC_README_QT_PACKAGE qtbase5-dev)
  else()
    set(LIC_README_QT_PACKAGE qt6-base-dev)
  endif()
endif()
if(LIC_UPDATE_CHECK)
  set(LIC_README_BUILD_NOTE "")
  set(LIC_README_KIT_NOTE "- for Windows hosts, the Qt kit
  `${lic_package_name}-${PROJECT_VERSION}-win64-qt-${LIC_README_QT_VERSION}-sdk.zip`:
  the Qt whose DLLs the Windows zip carries, to build a host against;
")
else()
  set(LIC_README_BUILD_NOTE "
This build has no update check (-nocheck): phases 4 to 6 do nothing, it
never contacts a server nor writes a file, and query 9 always answers \"\".
")
  set(LIC_README_KIT_NOTE "")
endif()
# No Windows packages, and so no Qt kit, for Qt 6 hosts yet.
if(NOT LIC_QT_MAJOR EQUAL 5)
  set(LIC_README_KIT_NOTE "")
endif()
# The maker's checker, where it ships.
set(LIC_README_CHECKER "")
set(LIC_README_CHECKER_ROW "")
if(TARGET quellvantor-lic-check)
  if(WIN32)
    set(lic_checker "`quellvantor-lic-check.exe` beside the DLL")
    set(LIC_README_CHECKER_ROW "| `quellvantor-lic-check.exe` | the maker's checker of the version file (below) |\n")
    set(lic_checker_run "quellvantor-lic-check.exe")
  else()
    set(lic_checker "`${LIC_INSTALL_BINDIR}/quellvantor-lic-check` (on the path with the .deb; manual page
quellvantor-lic-check(1))")
    set(LIC_README_CHECKER_ROW "| `${LIC_INSTALL_BINDIR}/quellvantor-lic-check`, `${CMAKE_INSTALL_MANDIR}/man1/quellvantor-lic-check.1.gz` | the maker's checker of the version file (below), and its manual page |\n")
    set(lic_checker_run "quellvantor-lic-check")
  endif()
  set(LIC_README_CHECKER "## Checking the version file

For whoever serves the version file, the checker
${lic_checker}
reads a version file as this very plug-in reads it, before the hosts do,
with its parser, filter and texts. It shows, byte for byte, the text each
host prints and hands over, warns in words about what the plug-in ignores
or takes otherwise than meant (a version written `4.1.0`, a revision word
without its number, a second `last:` line, a keyword in another letter
case, a file over 1 MiB), and exits with 1 when a host would fail or
something is warned, 0 when all is well:

    ${lic_checker_run} lastQuellvantorVersion.txt
    ${lic_checker_run}              # this build's own server, as a host asks it

Asking a server, it makes the plug-in's own request (its scheme, pinned CA,
2 s deadline, size and length rules, redirects, proxy) and says why a host
would fail. `--help` says more.

")
endif()
configure_file(${PROJECT_SOURCE_DIR}/doc/package-README-${lic_readme_fragment}.md.in
  ${PROJECT_BINARY_DIR}/package-README-platform.md @ONLY)
file(READ ${PROJECT_BINARY_DIR}/package-README-platform.md LIC_README_PLATFORM)
configure_file(${PROJECT_SOURCE_DIR}/doc/package-README.md.in ${PROJECT_BINARY_DIR}/package-README/README.md @ONLY)

set(lic_documents
  ${PROJECT_BINARY_DIR}/package-README/README.md
  ${PROJECT_SOURCE_DIR}/doc/host-reference.md
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES
  ${PROJECT_BINARY_DIR}/BUILD-INFO)
install(FILES ${lic_documents} DESTINATION ${LIC_INSTALL_DOCDIR})
# The debug information holds what was compiled into the plug-in, and on
# Windows the runtime DLLs' own: its package carries the same licence and
# notices (on Linux in the debug package's own folder, which dpkg keeps
# apart from the plug-in's).
if(lic_with_debug_files)
  if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES
      DESTINATION ${LIC_INSTALL_DOCDIR} COMPONENT debug)
  else()
    set(lic_debug_docdir ${CMAKE_INSTALL_DATADIR}/doc/${lic_package_name}-dbgsym)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${lic_debug_docdir} RENAME copyright COMPONENT debug)
    install(FILES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES ${PROJECT_BINARY_DIR}/changelog.gz
      DESTINATION ${lic_debug_docdir} COMPONENT debug)
  endif()
endif()
# A minimal host, built from the installed package alone.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/host DESTINATION ${LIC_INSTALL_DOCDIR}/examples)
# The release's date comes from its entry in the changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md lic_release_line
  REGEX "^## ${PROJECT_VERSION} \\([0-9]+-[0-9]+-[0-9]+\\)$" LIMIT_COUNT 1)
if(NOT lic_release_line)
  message(FATAL_ERROR "CHANGELOG.md has no line \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
endif()
string(REGEX REPLACE "^.*\\((.*)\\)$" "\\1" LIC_RELEASE_DATE "${lic_release_line}")

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${LIC_INSTALL_DOCDIR})
else()
  # Debian's names: the licence is the copyright file, and a native
  # package's changelog is changelog.gz in Debian's format.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${LIC_INSTALL_DOCDIR} RENAME copyright)
  execute_process(COMMAND date -u -R -d "${LIC_RELEASE_DATE} 12:00"
    OUTPUT_VARIABLE LIC_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  # gzip -n: no name or time in the header.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog)
  add_custom_target(lic_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${LIC_INSTALL_DOCDIR})
  # The checker's manual page, of the release's date.
  if(TARGET quellvantor-lic-check)
    configure_file(${PROJECT_SOURCE_DIR}/doc/quellvantor-lic-check.1.in ${PROJECT_BINARY_DIR}/quellvantor-lic-check.1 @ONLY)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/quellvantor-lic-check.1.gz
      COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/quellvantor-lic-check.1 > ${PROJECT_BINARY_DIR}/quellvantor-lic-check.1.gz
      DEPENDS ${PROJECT_BINARY_DIR}/quellvantor-lic-check.1)
    add_custom_target(lic_checker_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/quellvantor-lic-check.1.gz)
    install(FILES ${PROJECT_BINARY_DIR}/quellvantor-lic-check.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# find_package(QuellvantorLic): the header as an interface target, and the
# plug-in's path, since a host loads the plug-in at run time and never links
# it (a module has no import library or SONAME to link against).
install(TARGETS lic_api EXPORT QuellvantorLicTargets INCLUDES DESTINATION ${LIC_INSTALL_INCLUDEDIR})
install(EXPORT QuellvantorLicTargets NAMESPACE QuellvantorLic:: DESTINATION ${LIC_INSTALL_CMAKEDIR})
# Every file a host ships beside its program for the plug-in to load: the
# plug-in and, on Windows, the DLLs it needs. The names of Qt's come from its
# targets, so the file is completed at generate time.
# The server a plug-in without the update check asks: none.
if(LIC_UPDATE_CHECK)
  set(LIC_PACKAGE_WEBSITE_ADDRESS "${WEBSITE_ADDRESS}")
else()
  set(LIC_PACKAGE_WEBSITE_ADDRESS "")
endif()
# Texts of the build settings, as CMake string contents.
foreach(lic_name LIC_PACKAGE_WEBSITE_ADDRESS LIC_PINNED_CA_SUBJECTS LIC_PINNED_CA_SHA256)
  string(REPLACE "\\" "\\\\" ${lic_name}_QUOTED "${${lic_name}}")
  string(REPLACE "\"" "\\\"" ${lic_name}_QUOTED "${${lic_name}_QUOTED}")
  string(REPLACE "$" "\\$" ${lic_name}_QUOTED "${${lic_name}_QUOTED}")
endforeach()
if(WIN32)
  set(LIC_INSTALL_RUNTIME_FILES ${lic_plugin_file} ${LIC_WINDOWS_PLUGIN_DLL_NAMES})
else()
  set(LIC_INSTALL_RUNTIME_FILES ${LIC_INSTALL_PLUGIN_FILE})
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuellvantorLicConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuellvantorLicConfig.cmake.in
  INSTALL_DESTINATION ${LIC_INSTALL_CMAKEDIR}
  PATH_VARS LIC_INSTALL_PLUGIN_FILE LIC_INSTALL_HOST_NAMES_FILE)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/QuellvantorLicConfig.cmake
  INPUT ${PROJECT_BINARY_DIR}/QuellvantorLicConfig.cmake.in)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuellvantorLicConfigVersionOnly.cmake
  COMPATIBILITY SameMajorVersion)
# The version, then the Qt it was built for.
file(READ ${PROJECT_BINARY_DIR}/QuellvantorLicConfigVersionOnly.cmake lic_version_check)
file(READ ${PROJECT_SOURCE_DIR}/cmake/QuellvantorLicQtCheck.cmake.in lic_qt_check)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/QuellvantorLicConfigVersion.cmake
  CONTENT "${lic_version_check}${lic_qt_check}" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/QuellvantorLicConfig.cmake
              ${PROJECT_BINARY_DIR}/QuellvantorLicConfigVersion.cmake
              ${lic_debug_list_file}
        DESTINATION ${LIC_INSTALL_CMAKEDIR})

# The Qt kit for MinGW hosts, beside the Windows zip (Qt 5's: the Windows
# plug-in for Qt 6 is not packed yet).
if(WIN32 AND LIC_QT_MAJOR EQUAL 5)
  include(${CMAKE_CURRENT_LIST_DIR}/qt_kit.cmake)
endif()
