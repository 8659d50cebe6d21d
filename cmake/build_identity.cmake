# lic_build_identity(<out> <website address> <update check> [<scheme>]): the
# line that names a build of the plug-in, the same in its binary (strings,
# the DLL's version resource aside), the configure output and BUILD-INFO:
# its version and the server it asks (http unless the scheme says https),
# or that it has no update check.
function(lic_build_identity out website update_check)
  set(scheme http)
  if(ARGC GREATER 3)
    set(scheme ${ARGV3})
  endif()
  if(update_check)
    set(${out} "quellvantorLic ${PROJECT_VERSION} asks ${scheme}://${website}/lastQuellvantorVersion.txt" PARENT_SCOPE)
  else()
    set(${out} "quellvantorLic ${PROJECT_VERSION}, no update check" PARENT_SCOPE)
  endif()
endfunction()
