# cmake -DHEADER=<host_api_names.h> -DOUTPUT=<file> -P write_host_names.cmake
# Writes the names of the X-macro list, in its order, one a line.
file(STRINGS "${HEADER}" lines REGEX "^[ \t]*X\\([A-Za-z_][A-Za-z0-9_]*\\)[ \t]*\\\\?[ \t]*$")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t]*X\\(([A-Za-z0-9_]+)\\).*$" "\\1" name "${line}")
  string(APPEND names "${name}\n")
endforeach()
if(names STREQUAL "")
  message(FATAL_ERROR "No X(name) lines in ${HEADER}")
endif()
file(WRITE "${OUTPUT}" "${names}")
