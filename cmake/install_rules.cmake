# What `cmake --install` puts where, and so what the packages hold: the
# plug-in (stripped; on Linux its debug information in a file of its own),
# the header, the names list a host library must export, a CMake package for
# hosts and the documents. On Windows everything sits in one folder, as a host
# ships it: the DLL with the DLLs it needs beside it.
include(CMakePackageConfigHelpers)

# Folders of the installed tree are 755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(lic_package_name quellvantor-lic)
# The maintainer of the packages: the maker, at the address without a port
# or "www.".
string(REGEX REPLACE ":.*$" "" lic_mail_domain "${WEBSITE_ADDRESS}")
string(REGEX REPLACE "^www\\." "" lic_mail_domain "${lic_mail_domain}")
set(LIC_PACKAGE_CONTACT "${MAKER_NAME} <packages@${lic_mail_domain}>")
if(WIN32)
  set(LIC_INSTALL_PLUGINDIR .)
  set(LIC_INSTALL_DATADIR .)
  set(LIC_INSTALL_DOCDIR .)
  set(LIC_INSTALL_CMAKEDIR cmake)
  set(lic_plugin_file quellvantorLic.dll)
else()
  set(LIC_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/quellvantor)
  set(LIC_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${lic_package_name})
  set(LIC_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${lic_package_name})
  set(LIC_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuellvantorLic)
  # Where gdb looks for the debug link of a file in the plug-in's folder.
  set(LIC_INSTALL_DEBUGDIR lib/debug${CMAKE_INSTALL_FULL_LIBDIR}/quellvantor)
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
  set(lic_debug_dir "")
else()
  set(lic_strip_files ${lic_plugin_file})
  set(lic_debug_dir ${LIC_INSTALL_DEBUGDIR})
endif()
# Strips what was just installed (never the build's own files, which the
# tests and debuggers use). MSVC keeps its debug information apart anyway.
if(CMAKE_STRIP AND CMAKE_OBJCOPY)
  install(CODE "
    set(LIC_STRIP \"${CMAKE_STRIP}\")
    set(LIC_OBJCOPY \"${CMAKE_OBJCOPY}\")
    set(LIC_DIR \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${LIC_INSTALL_PLUGINDIR}\")
    set(LIC_FILES \"${lic_strip_files}\")
    set(LIC_DEBUG_DIR \"${lic_debug_dir}\")
    if(LIC_DEBUG_DIR)
      set(LIC_DEBUG_DIR \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${LIC_DEBUG_DIR}\")
    endif()
    include(\"${PROJECT_SOURCE_DIR}/cmake/strip_installed.cmake\")")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/plugin/include/quellvantor_lic.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${LIC_HOST_NAMES_OUTPUT} DESTINATION ${LIC_INSTALL_DATADIR})

# What the plug-in was built for, readable in every package.
if(WIN32)
  # Debian's MinGW-w64 GCC gives its version as "12-posix" alone.
  get_filename_component(lic_compiler "${CMAKE_CXX_COMPILER}" NAME)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
    OUTPUT_VARIABLE lic_compiler_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(lic_platform "Windows x86-64, ${lic_compiler} ${lic_compiler_version} (MinGW-w64, posix threads, SEH)")
  set(lic_qt_built "Qt ${Qt5Core_VERSION}")
  if(EXISTS "${LIC_WINDOWS_QT_PREFIX}/.quellvantor-complete")
    file(STRINGS "${LIC_WINDOWS_QT_PREFIX}/.quellvantor-complete" lic_qt_source LIMIT_COUNT 1)
    string(APPEND lic_qt_built ", from Debian's qtbase-opensource-src ${lic_qt_source} (bundled)")
  endif()
else()
  set(lic_platform "Linux ${CMAKE_SYSTEM_PROCESSOR}, ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
  set(lic_qt_built "Qt ${Qt5Core_VERSION} (the system's)")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/BUILD-INFO.in ${PROJECT_BINARY_DIR}/BUILD-INFO @ONLY)

set(lic_documents
  ${PROJECT_SOURCE_DIR}/doc/host-reference.md
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES
  ${PROJECT_BINARY_DIR}/BUILD-INFO)
install(FILES ${lic_documents} DESTINATION ${LIC_INSTALL_DOCDIR})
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
endif()

# find_package(QuellvantorLic): the header as an interface target, and the
# plug-in's path, since a host loads the plug-in at run time and never links
# it (a module has no import library or SONAME to link against).
install(TARGETS lic_api EXPORT QuellvantorLicTargets)
install(EXPORT QuellvantorLicTargets NAMESPACE QuellvantorLic:: DESTINATION ${LIC_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuellvantorLicConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuellvantorLicConfig.cmake
  INSTALL_DESTINATION ${LIC_INSTALL_CMAKEDIR}
  PATH_VARS LIC_INSTALL_PLUGIN_FILE LIC_INSTALL_HOST_NAMES_FILE)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuellvantorLicConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuellvantorLicConfig.cmake
              ${PROJECT_BINARY_DIR}/QuellvantorLicConfigVersion.cmake
        DESTINATION ${LIC_INSTALL_CMAKEDIR})
