# Part of the build (cmake/install_rules.cmake): copies the debug
# information of each binary in LIC_FILES that has any into a file of its own
# below LIC_DEBUG_DIR (laid out as LIC_LAYOUT says, cmake/debug_file_name.cmake),
# from which the install step takes the debug package and the stripped
# binaries their debug links. The folder is made anew, so it holds only the
# current binaries' files. Writes LIC_DEBUG_LIST, the CMake list of their
# places below the prefix (LIC_DEBUG_INSTALL_DIR), then touches LIC_STAMP.
include("${CMAKE_CURRENT_LIST_DIR}/debug_file_name.cmake")

# The build passes the files with "|" between them.
string(REPLACE "|" ";" LIC_FILES "${LIC_FILES}")
file(REMOVE_RECURSE "${LIC_DEBUG_DIR}")
file(MAKE_DIRECTORY "${LIC_DEBUG_DIR}")
set(installed "")
foreach(binary IN LISTS LIC_FILES)
  execute_process(COMMAND "${LIC_OBJDUMP}" -h "${binary}" OUTPUT_VARIABLE sections RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${LIC_OBJDUMP} cannot read ${binary}")
  endif()
  # Qt's release DLLs and zlib1.dll come without any.
  if(NOT sections MATCHES "\\.debug_info")
    continue()
  endif()
  lic_debug_file_name(debug_file "${binary}" "${LIC_DEBUG_DIR}" "${LIC_LAYOUT}" "${LIC_READELF}")
  get_filename_component(folder "${debug_file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  # ELF keeps its debug sections compressed, which gdb reads; PE cannot.
  set(compress "")
  if(LIC_LAYOUT STREQUAL "BUILD_ID")
    set(compress --compress-debug-sections=zlib)
  endif()
  # For PE, objcopy writes SOURCE_DATE_EPOCH, or else the time, into the
  # header: 0, as the linker leaves it, keeps the file the same in every
  # build of the binary.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
    "${LIC_OBJCOPY}" --only-keep-debug ${compress} "${binary}" "${debug_file}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Could not copy the debug information of ${binary}")
  endif()
  file(CHMOD "${debug_file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(RELATIVE_PATH debug_name "${LIC_DEBUG_DIR}" "${debug_file}")
  list(APPEND installed "${LIC_DEBUG_INSTALL_DIR}/${debug_name}")
endforeach()
# Where the debug package puts them, relative to the prefix: the CMake
# package names those that are there (QuellvantorLic_DEBUG_FILES).
list(TRANSFORM installed REPLACE "^\\./" "")
file(WRITE "${LIC_DEBUG_LIST}.new" "set(_lic_debug_files \"${installed}\")\n")
configure_file("${LIC_DEBUG_LIST}.new" "${LIC_DEBUG_LIST}" COPYONLY)
file(REMOVE "${LIC_DEBUG_LIST}.new")
file(TOUCH "${LIC_STAMP}")
