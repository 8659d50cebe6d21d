# lic_pinned_cas(<subjects> <fingerprints> <PEM file>): the subject and the
# SHA-256 fingerprint of each certificate in the file, in its order, as
# `openssl x509 -noout -subject -fingerprint -sha256 -in <file>` prints them
# ("CN = Example CA", "AB:CD:..."), so that whoever runs the server can
# compare the pin with the certificate they hold. Two lists of the same
# length; semicolons in a subject become commas.
function(lic_pinned_cas out_subjects out_fingerprints pem)
  find_program(LIC_OPENSSL openssl)
  if(NOT LIC_OPENSSL)
    message(FATAL_ERROR "openssl is needed to name the CA certificates of ${pem}")
  endif()
  file(READ "${pem}" text)
  string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" blocks "${text}")
  set(subjects "")
  set(fingerprints "")
  set(scratch "${CMAKE_CURRENT_BINARY_DIR}/pinned-ca-certificate.pem")
  foreach(block IN LISTS blocks)
    file(WRITE "${scratch}" "${block}\n")
    execute_process(COMMAND "${LIC_OPENSSL}" x509 -noout -subject -fingerprint -sha256 -in "${scratch}"
      OUTPUT_VARIABLE fields RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT fields MATCHES "subject=([^\n]*)\n"
       OR NOT fields MATCHES "[Ss][Hh][Aa]256 Fingerprint=([0-9A-Fa-f:]+)")
      message(FATAL_ERROR "${pem}: a certificate openssl cannot read: ${errors}")
    endif()
    string(REGEX MATCH "[Ss][Hh][Aa]256 Fingerprint=([0-9A-Fa-f:]+)" fingerprint "${fields}")
    string(TOUPPER "${CMAKE_MATCH_1}" fingerprint)
    string(REGEX MATCH "subject=([^\n]*)" subject "${fields}")
    string(STRIP "${CMAKE_MATCH_1}" subject)
    string(REPLACE ";" "," subject "${subject}")
    list(APPEND subjects "${subject}")
    list(APPEND fingerprints "${fingerprint}")
  endforeach()
  file(REMOVE "${scratch}")
  set(${out_subjects} "${subjects}" PARENT_SCOPE)
  set(${out_fingerprints} "${fingerprints}" PARENT_SCOPE)
endfunction()

# lic_pinned_ca_lines(<out> <subjects> <fingerprints> <format>): one line
# per pinned CA, the format's <subject> and <fingerprint> filled in, joined
# by line feeds; empty where nothing is pinned.
function(lic_pinned_ca_lines out subjects fingerprints format)
  set(lines "")
  list(LENGTH subjects count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      list(GET subjects ${index} subject)
      list(GET fingerprints ${index} fingerprint)
      string(REPLACE "<subject>" "${subject}" line "${format}")
      string(REPLACE "<fingerprint>" "${fingerprint}" line "${line}")
      if(lines STREQUAL "")
        set(lines "${line}")
      else()
        string(APPEND lines "\n${line}")
      endif()
    endforeach()
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
