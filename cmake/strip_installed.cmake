# Part of the install step (cmake/install_rules.cmake): strips the installed
# binaries LIC_FILES in LIC_DIR. With LIC_DEBUG_DIR, each one's debug
# information goes to LIC_DEBUG_DIR/<name>.debug first, and the stripped file
# names it in a debug link (with its checksum), where gdb finds it.
foreach(name IN LISTS LIC_FILES)
  set(file "${LIC_DIR}/${name}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Nothing to strip at ${file}")
  endif()
  if(LIC_DEBUG_DIR)
    set(debug "${LIC_DEBUG_DIR}/${name}.debug")
    file(MAKE_DIRECTORY "${LIC_DEBUG_DIR}")
    execute_process(COMMAND "${LIC_OBJCOPY}" --only-keep-debug --compress-debug-sections=zlib "${file}" "${debug}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Could not copy the debug information of ${file}")
    endif()
    file(CHMOD "${debug}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  # The compilers' .comment goes too, as Debian's own stripping does; the
  # version string lives in the read-only data.
  execute_process(COMMAND "${LIC_STRIP}" --strip-all --remove-section=.comment "${file}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Could not strip ${file}")
  endif()
  if(LIC_DEBUG_DIR)
    # The link records only the file's name; the tool must run beside it.
    get_filename_component(debug_dir "${debug}" DIRECTORY)
    execute_process(COMMAND "${LIC_OBJCOPY}" "--add-gnu-debuglink=${name}.debug" "${file}"
      WORKING_DIRECTORY "${debug_dir}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Could not link ${file} to ${debug}")
    endif()
  endif()
endforeach()
