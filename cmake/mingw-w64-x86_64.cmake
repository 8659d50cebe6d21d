# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers
# (posix threading) against the Qt 5 or Qt 6 that scripts/windows-qt.sh builds:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DLIC_WINDOWS_QT_PREFIX="$(scripts/windows-qt.sh --prefix)"
#
# The prefix may come from the environment variable of the same name instead.
# Boost's headers are platform-neutral: the build folder gets a folder holding
# only a link to /usr/include/boost, given to FindBoost as Boost_INCLUDE_DIR,
# so that nothing else of the host's /usr/include reaches the cross compiler.
# Programs run here under Wine (CMAKE_CROSSCOMPILING_EMULATOR, so add_test
# needs nothing more), in a Wine prefix of their own in the build folder; a
# program finds Qt's and MinGW's DLLs beside it, where the build copies them
# (cmake/windows_runtime.cmake).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LIC_WINDOWS_TARGET x86_64-w64-mingw32)
# The posix variants: Qt was built with them, and their libstdc++-6.dll is not
# the win32 variants' one.
set(CMAKE_C_COMPILER ${LIC_WINDOWS_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LIC_WINDOWS_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${LIC_WINDOWS_TARGET}-windres)

# try_compile reads this file again in a project of its own, which sees the
# environment but not our cache.
if(NOT LIC_WINDOWS_QT_PREFIX)
  set(LIC_WINDOWS_QT_PREFIX "$ENV{LIC_WINDOWS_QT_PREFIX}")
endif()
if(NOT EXISTS "${LIC_WINDOWS_QT_PREFIX}/lib/cmake/Qt5/Qt5Config.cmake"
   AND NOT EXISTS "${LIC_WINDOWS_QT_PREFIX}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "No Qt for ${LIC_WINDOWS_TARGET} at '${LIC_WINDOWS_QT_PREFIX}': "
    "pass -DLIC_WINDOWS_QT_PREFIX=\"$(scripts/windows-qt.sh --prefix)\"")
endif()
set(LIC_WINDOWS_QT_PREFIX "${LIC_WINDOWS_QT_PREFIX}" CACHE PATH
  "Qt built for x86_64-w64-mingw32 (scripts/windows-qt.sh --prefix)" FORCE)
# A cross-built Qt 6 runs the host tools of this machine's Qt 6 (Debian's
# qt6-base-dev-tools, of the same version).
if(EXISTS "${LIC_WINDOWS_QT_PREFIX}/lib/cmake/Qt6/Qt6Config.cmake")
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(ENV{LIC_WINDOWS_QT_PREFIX} "${LIC_WINDOWS_QT_PREFIX}")

# Libraries, headers and CMake packages only from Qt and MinGW's own tree;
# programs (moc, rcc, Wine) from this machine.
set(CMAKE_FIND_ROOT_PATH "${LIC_WINDOWS_QT_PREFIX}" /usr/${LIC_WINDOWS_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The rest is for the project itself, not for the small projects of
# try_compile (try_run runs its program with the calling project's emulator).
get_property(lic_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(lic_in_try_compile)
  return()
endif()

if(NOT Boost_INCLUDE_DIR)
  set(lic_boost_shim "${CMAKE_BINARY_DIR}/mingw-boost-include")
  if(NOT EXISTS "${lic_boost_shim}/boost/version.hpp")
    file(MAKE_DIRECTORY "${lic_boost_shim}")
    file(CREATE_LINK /usr/include/boost "${lic_boost_shim}/boost" SYMBOLIC)
  endif()
  set(Boost_INCLUDE_DIR "${lic_boost_shim}" CACHE PATH "Boost's headers, alone")
endif()

if(NOT EXISTS /usr/lib/wine/wine64)
  return()
endif()
# Wine hands WINEQT_* to the program as QT_*: QT_FORCE_STDERR_LOGGING sends
# Qt Test's report to stdout (and qDebug to stderr), which Qt otherwise gives
# to OutputDebugString when no console is attached. WINEDLLOVERRIDES: no
# prompt to install Mono or Gecko when Wine first fills the prefix; nothing
# here needs them.
set(CMAKE_CROSSCOMPILING_EMULATOR
  env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine"
  WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" WINEQT_FORCE_STDERR_LOGGING=1
  /usr/lib/wine/wine64)
