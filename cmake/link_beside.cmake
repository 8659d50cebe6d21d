# cmake -P link_beside.cmake <folder> <file>...
# Puts each file in the folder as a hard link to the original, a copy where
# no link can be made (another file system, a file the user may not link).
# Every test program takes the same DLLs beside it; copies of them took a
# gigabyte per build.
if(CMAKE_ARGC LESS 5)
  message(FATAL_ERROR "usage: cmake -P link_beside.cmake <folder> <file>...")
endif()
math(EXPR lic_last "${CMAKE_ARGC} - 1")
foreach(lic_i RANGE 4 ${lic_last})
  get_filename_component(lic_name "${CMAKE_ARGV${lic_i}}" NAME)
  file(CREATE_LINK "${CMAKE_ARGV${lic_i}}" "${CMAKE_ARGV3}/${lic_name}" RESULT lic_result COPY_ON_ERROR)
  if(NOT lic_result EQUAL 0)
    message(FATAL_ERROR "cannot put ${CMAKE_ARGV${lic_i}} in ${CMAKE_ARGV3}: ${lic_result}")
  endif()
endforeach()
