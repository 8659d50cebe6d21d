# Part of the install step (cmake/install_rules.cmake): strips the installed
# binaries LIC_FILES in LIC_DIR. Where the build made a debug file for one
# (cmake/split_debug.cmake, below LIC_DEBUG_DIR), the stripped file names it
# in a debug link with its checksum, as Debian's own stripping does; the
# debug package installs that file.
include("${CMAKE_CURRENT_LIST_DIR}/debug_file_name.cmake")

foreach(name IN LISTS LIC_FILES)
  set(file "${LIC_DIR}/${name}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Nothing to strip at ${file}")
  endif()
  # Named before stripping: the build id stays, the rest of the notes go.
  lic_debug_file_name(debug_file "${file}" "${LIC_DEBUG_DIR}" "${LIC_LAYOUT}" "${LIC_READELF}")
  # The compilers' .comment goes too, as Debian's own stripping does; the
  # version string lives in the read-only data.
  # For PE, strip and objcopy write SOURCE_DATE_EPOCH, or else the time, into
  # the header: 0, as the linker leaves it, whoever installs and whenever.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
    "${LIC_STRIP}" --strip-all --remove-section=.comment "${file}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Could not strip ${file}")
  endif()
  if(EXISTS "${debug_file}")
    # The link records the debug file's name alone, and its CRC.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
      "${LIC_OBJCOPY}" "--add-gnu-debuglink=${debug_file}" "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Could not link ${file} to ${debug_file}")
    endif()
  endif()
endforeach()
