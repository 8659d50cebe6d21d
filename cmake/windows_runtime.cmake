# The DLLs a Windows program of this build needs beside it: Qt's (with the
# zlib1.dll a Qt on a system zlib takes) and the MinGW runtime's.
# lic_copy_windows_runtime(<target> [TEST]) puts them next to the target's
# file after each build, as hard links where it can (TEST adds Qt Test).

set(lic_runtime_dlls "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE lic_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(lic_dll "${lic_dll}" REALPATH)
  if(NOT EXISTS "${lic_dll}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  list(APPEND lic_runtime_dlls "${lic_dll}")
endforeach()
# What the plug-in needs: Qt only where it checks for updates (without the
# check it imports no Qt DLL). The tests' programs take Qt Core, and
# QtNetwork whenever the build has it. The names are the files' names as
# they sit beside the plug-in.
set(lic_plugin_dlls ${lic_runtime_dlls})
set(lic_plugin_names "")
foreach(lic_dll IN LISTS lic_runtime_dlls)
  get_filename_component(lic_dll "${lic_dll}" NAME)
  list(APPEND lic_plugin_names "${lic_dll}")
endforeach()
# A Qt built on a system zlib (ours: Debian's MinGW zlib) needs its zlib1.dll
# beside it; one with Qt's own copy inside does not. Qt Core's imports tell.
get_target_property(lic_qt_core Qt${LIC_QT_MAJOR}::Core IMPORTED_LOCATION_RELEASE)
if(NOT lic_qt_core)
  get_target_property(lic_qt_core Qt${LIC_QT_MAJOR}::Core LOCATION)
endif()
execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${lic_qt_core}" OUTPUT_VARIABLE lic_qt_core_imports
  RESULT_VARIABLE lic_objdump_status)
if(NOT lic_objdump_status EQUAL 0)
  message(FATAL_ERROR "${CMAKE_OBJDUMP} cannot read ${lic_qt_core}")
endif()
set(lic_qt_extra_dlls "")
if(lic_qt_core_imports MATCHES "DLL Name: zlib1\\.dll")
  get_filename_component(lic_qt_bin "${lic_qt_core}" DIRECTORY)
  find_file(LIC_ZLIB_DLL zlib1.dll PATHS "${lic_qt_bin}" /usr/${LIC_WINDOWS_TARGET}/lib /usr/${LIC_WINDOWS_TARGET}/bin
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT LIC_ZLIB_DLL)
    message(FATAL_ERROR "${lic_qt_core} needs zlib1.dll, which is neither beside it nor in MinGW's tree")
  endif()
  list(APPEND lic_qt_extra_dlls "${LIC_ZLIB_DLL}")
endif()
if(LIC_UPDATE_CHECK)
  list(APPEND lic_plugin_dlls $<TARGET_FILE:Qt${LIC_QT_MAJOR}::Core> $<TARGET_FILE:Qt${LIC_QT_MAJOR}::Network> ${lic_qt_extra_dlls})
  list(APPEND lic_plugin_names $<TARGET_FILE_NAME:Qt${LIC_QT_MAJOR}::Core> $<TARGET_FILE_NAME:Qt${LIC_QT_MAJOR}::Network>)
  foreach(lic_dll IN LISTS lic_qt_extra_dlls)
    get_filename_component(lic_dll "${lic_dll}" NAME)
    list(APPEND lic_plugin_names "${lic_dll}")
  endforeach()
endif()
list(APPEND lic_runtime_dlls $<TARGET_FILE:Qt${LIC_QT_MAJOR}::Core> ${lic_qt_extra_dlls})
if(TARGET Qt${LIC_QT_MAJOR}::Network)
  list(APPEND lic_runtime_dlls $<TARGET_FILE:Qt${LIC_QT_MAJOR}::Network>)
endif()
set(LIC_WINDOWS_PLUGIN_DLLS ${lic_plugin_dlls} CACHE INTERNAL "")
set(LIC_WINDOWS_PLUGIN_DLL_NAMES ${lic_plugin_names} CACHE INTERNAL "")
set(LIC_WINDOWS_RUNTIME_DLLS ${lic_runtime_dlls} CACHE INTERNAL "")

# Qt 6 speaks TLS through a plug-in of its own, which it looks for in the
# tls folder beside the program.
if(TARGET Qt6::QSchannelBackendPlugin)
  set(LIC_WINDOWS_TLS_PLUGIN $<TARGET_FILE:Qt6::QSchannelBackendPlugin> CACHE INTERNAL "")
else()
  set(LIC_WINDOWS_TLS_PLUGIN "" CACHE INTERNAL "")
endif()

set(LIC_LINK_BESIDE ${CMAKE_CURRENT_LIST_DIR}/link_beside.cmake CACHE INTERNAL "")

function(lic_copy_windows_runtime target)
  cmake_parse_arguments(arg "TEST" "" "" ${ARGN})
  set(dlls ${LIC_WINDOWS_RUNTIME_DLLS})
  if(arg_TEST)
    list(APPEND dlls $<TARGET_FILE:Qt${LIC_QT_MAJOR}::Test>)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -P ${LIC_LINK_BESIDE} $<TARGET_FILE_DIR:${target}> ${dlls}
    VERBATIM)
  if(LIC_WINDOWS_TLS_PLUGIN)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/tls
      COMMAND ${CMAKE_COMMAND} -P ${LIC_LINK_BESIDE} $<TARGET_FILE_DIR:${target}>/tls ${LIC_WINDOWS_TLS_PLUGIN}
      VERBATIM)
  endif()
endfunction()
