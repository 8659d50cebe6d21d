# The DLLs a Windows program of this build needs beside it: Qt's and the
# MinGW runtime's. lic_copy_windows_runtime(<target> [TEST]) copies them next
# to the target's file after each build (TEST adds Qt Test).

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
if(LIC_UPDATE_CHECK)
  list(APPEND lic_plugin_dlls $<TARGET_FILE:Qt5::Core> $<TARGET_FILE:Qt5::Network>)
  list(APPEND lic_plugin_names $<TARGET_FILE_NAME:Qt5::Core> $<TARGET_FILE_NAME:Qt5::Network>)
endif()
list(APPEND lic_runtime_dlls $<TARGET_FILE:Qt5::Core>)
if(TARGET Qt5::Network)
  list(APPEND lic_runtime_dlls $<TARGET_FILE:Qt5::Network>)
endif()
set(LIC_WINDOWS_PLUGIN_DLLS ${lic_plugin_dlls} CACHE INTERNAL "")
set(LIC_WINDOWS_PLUGIN_DLL_NAMES ${lic_plugin_names} CACHE INTERNAL "")
set(LIC_WINDOWS_RUNTIME_DLLS ${lic_runtime_dlls} CACHE INTERNAL "")

function(lic_copy_windows_runtime target)
  cmake_parse_arguments(arg "TEST" "" "" ${ARGN})
  set(dlls ${LIC_WINDOWS_RUNTIME_DLLS})
  if(arg_TEST)
    list(APPEND dlls $<TARGET_FILE:Qt5::Test>)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
