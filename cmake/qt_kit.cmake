# The Qt kit for MinGW hosts (install component "qtkit", installed only when
# asked for): the Qt whose DLLs the Windows zip carries, as
# scripts/windows-qt.sh built it into LIC_WINDOWS_QT_PREFIX, with what a host
# needs to build against it: the headers, import libraries, CMake packages,
# pkg-config files and mkspecs of Qt Core and Network, and the host tools
# moc, rcc and qmake, which run on this machine (Linux x86-64, Debian 12).
# Its DLLs are stripped as the zip's are, so they are the same bytes. Only
# for a Qt of that script (its cache folder ends in the digest of its
# configure options); a host's own Qt gives no kit.
set(LIC_QT_KIT OFF CACHE INTERNAL "")
set(lic_qt "${LIC_WINDOWS_QT_PREFIX}")
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-qt.sh --configure-options
  OUTPUT_VARIABLE lic_qt_options RESULT_VARIABLE lic_status)
string(SHA256 lic_qt_digest "${lic_qt_options}")
string(SUBSTRING "${lic_qt_digest}" 0 8 lic_qt_digest)
if(NOT LIC_UPDATE_CHECK OR NOT lic_status EQUAL 0 OR NOT EXISTS "${lic_qt}/.quellvantor-complete"
   OR NOT lic_qt MATCHES "-${lic_qt_digest}/?$")
  return()
endif()
set(LIC_QT_KIT ON CACHE INTERNAL "")
# Its name, beside the Windows zip's (scripts/release.sh).
set(LIC_QT_KIT_NAME "${LIC_PACKAGE_NAME}-${PROJECT_VERSION}-win64-qt-${Qt5Core_VERSION}-sdk" CACHE INTERNAL "")
file(STRINGS "${lic_qt}/.quellvantor-complete" lic_qt_source LIMIT_COUNT 1)
string(STRIP "${lic_qt_options}" lic_qt_options)
string(REPLACE "\n" " " lic_qt_configure_line "${lic_qt_options}")

set(lic_kit COMPONENT qtkit EXCLUDE_FROM_ALL)
install(PROGRAMS ${lic_qt}/bin/moc ${lic_qt}/bin/rcc ${lic_qt}/bin/qmake DESTINATION bin ${lic_kit})
install(FILES ${lic_qt}/bin/Qt5Core.dll ${lic_qt}/bin/Qt5Network.dll DESTINATION bin ${lic_kit})
install(DIRECTORY ${lic_qt}/include/QtCore ${lic_qt}/include/QtNetwork DESTINATION include ${lic_kit})
install(FILES ${lic_qt}/lib/libQt5Core.a ${lic_qt}/lib/libQt5Network.a ${lic_qt}/lib/libqtmain.a
  ${lic_qt}/lib/Qt5Core.prl ${lic_qt}/lib/Qt5Network.prl ${lic_qt}/lib/qtmain.prl DESTINATION lib ${lic_kit})
install(DIRECTORY ${lic_qt}/lib/cmake/Qt5 ${lic_qt}/lib/cmake/Qt5Core ${lic_qt}/lib/cmake/Qt5Network
  DESTINATION lib/cmake ${lic_kit})
install(DIRECTORY ${lic_qt}/lib/metatypes DESTINATION lib ${lic_kit})
install(FILES ${lic_qt}/lib/pkgconfig/Qt5Core.pc ${lic_qt}/lib/pkgconfig/Qt5Network.pc
  DESTINATION lib/pkgconfig ${lic_kit})
# Qt Test, the tools' own bootstrap library and QtZlib stay out, and so do
# their modules for qmake: QtZlib is the header of the zlib copy in Qt's
# source, which this Qt, on Debian's zlib1.dll, does not use.
install(DIRECTORY ${lic_qt}/mkspecs DESTINATION . ${lic_kit}
  PATTERN "qt_lib_testlib*" EXCLUDE PATTERN "qt_lib_bootstrap_private.pri" EXCLUDE
  PATTERN "qt_lib_zlib_private.pri" EXCLUDE)
install(DIRECTORY ${lic_qt}/plugins DESTINATION . ${lic_kit})

# Its documents: what it holds and how a host uses it, where it comes from,
# and the notices of what it carries.
set(lic_kit_docs ${PROJECT_BINARY_DIR}/qt-kit)
set(LIC_QT_KIT_WINDOWS_ZIP "${LIC_PACKAGE_NAME}-${PROJECT_VERSION}-win64.zip")
configure_file(${PROJECT_SOURCE_DIR}/doc/qt-kit-README.md.in ${lic_kit_docs}/README.md @ONLY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
  OUTPUT_VARIABLE lic_kit_compiler_version OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(lic_kit_compiler "${CMAKE_CXX_COMPILER}" NAME)
configure_file(${PROJECT_SOURCE_DIR}/cmake/qt-kit-BUILD-INFO.in ${lic_kit_docs}/BUILD-INFO @ONLY)
lic_write_notices(${lic_kit_docs}/THIRD-PARTY-NOTICES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES "Qt kit" ON 5
  KIND "The Qt kit for MinGW hosts, Qt ${Qt5Core_VERSION}")
install(FILES ${lic_kit_docs}/README.md ${lic_kit_docs}/BUILD-INFO ${lic_kit_docs}/THIRD-PARTY-NOTICES
  DESTINATION . ${lic_kit})

# The DLLs stripped as the zip's are, qmake of its debug information, the
# pkg-config files made to work wherever the kit is unpacked
# (cmake/qt_kit_install.cmake).
find_program(LIC_HOST_STRIP NAMES strip NO_CMAKE_FIND_ROOT_PATH)
install(CODE "
  set(LIC_DIR \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(LIC_WINDOWS_STRIP \"${CMAKE_STRIP}\")
  set(LIC_HOST_STRIP \"${LIC_HOST_STRIP}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/qt_kit_install.cmake\")" ${lic_kit})
