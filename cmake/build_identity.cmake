# lic_build_identity(<out> <website address> <update check>): the line that
# names a build of the plug-in, the same in its binary (strings, the DLL's
# version resource aside), the configure output and BUILD-INFO: its version
# and the server it asks, or that it has no update check.
function(lic_build_identity out website update_check)
  if(update_check)
    set(${out} "quellvantorLic ${PROJECT_VERSION} asks http://${website}/lastQuellvantorVersion.txt" PARENT_SCOPE)
  else()
    set(${out} "quellvantorLic ${PROJECT_VERSION}, no update check" PARENT_SCOPE)
  endif()
endfunction()
