# Part of the Qt kit's install step (cmake/qt_kit.cmake), in LIC_DIR: strips
# its DLLs as the Windows zip's are stripped (LIC_WINDOWS_STRIP), so that
# they are the same bytes, and qmake (LIC_HOST_STRIP) of its debug
# information; gives the pkg-config files a prefix relative to themselves.
set(LIC_LAYOUT NAME)
set(LIC_READELF "")
set(LIC_DEBUG_DIR "${LIC_DIR}/no-debug-files")
set(LIC_STRIP "${LIC_WINDOWS_STRIP}")
set(LIC_FILES bin/Qt5Core.dll bin/Qt5Network.dll plugins/bearer/qgenericbearer.dll)
include("${CMAKE_CURRENT_LIST_DIR}/strip_installed.cmake")
set(LIC_STRIP "${LIC_HOST_STRIP}")
set(LIC_FILES bin/qmake)
include("${CMAKE_CURRENT_LIST_DIR}/strip_installed.cmake")
foreach(pc Qt5Core Qt5Network)
  set(pc_file "${LIC_DIR}/lib/pkgconfig/${pc}.pc")
  file(READ "${pc_file}" pc_text)
  string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=\${pcfiledir}/../.." pc_text "${pc_text}")
  file(WRITE "${pc_file}" "${pc_text}")
endforeach()
