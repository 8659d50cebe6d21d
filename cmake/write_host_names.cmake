# cmake -DHEADER=<host_api_names.h> -DOUTPUT=<file> -P write_host_names.cmake
# Writes the names of the X-macro list, in its order, one a line: every line
# of the header that starts with X(name).
file(READ "${HEADER}" header)
string(REGEX MATCHALL "\n[ \t]*X\\([A-Za-z_][A-Za-z0-9_]*\\)" entries "${header}")
set(names "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\n[ \t]*X\\(([A-Za-z0-9_]+)\\)$" "\\1" name "${entry}")
  string(APPEND names "${name}\n")
endforeach()
if(names STREQUAL "")
  message(FATAL_ERROR "No X(name) lines in ${HEADER}")
endif()
file(WRITE "${OUTPUT}" "${names}")
