# lic_debug_file_name(<out> <binary> <debug folder> <layout> <readelf>):
# where the separate debug information of <binary> lies below <debug folder>.
# Layout BUILD_ID (ELF): .build-id/<first two hex digits of the build id>/
# <the rest>.debug, where gdb finds it by the id from any prefix with
# debug-file-directory set to the folder. Layout NAME (PE): <file name>.debug,
# found through the binary's debug link beside it.
function(lic_debug_file_name out binary debug_dir layout readelf)
  if(layout STREQUAL "NAME")
    get_filename_component(name "${binary}" NAME)
    set(${out} "${debug_dir}/${name}.debug" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${readelf}" -n "${binary}" OUTPUT_VARIABLE notes RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${binary} has no build id (link it with --build-id)")
  endif()
  set(${out} "${debug_dir}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug" PARENT_SCOPE)
endfunction()
