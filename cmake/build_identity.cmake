# lic_build_identity(<out> <website address> <update check> [<scheme>]): the
# line that names a build of the plug-in, the same in its binary (strings,
# the DLL's version resource aside), the configure output and BUILD-INFO:
# its version and the server it asks (http unless the scheme says https),
# or that it has no update check. A build for Qt 6 says so after the version.
function(lic_build_identity out website update_check)
  set(scheme http)
  if(ARGC GREATER 3)
    set(scheme ${ARGV3})
  endif()
  lic_product_title(title)
  if(update_check)
    set(${out} "${title} asks ${scheme}://${website}/lastQuellvantorVersion.txt" PARENT_SCOPE)
  else()
    set(${out} "${title}, no update check" PARENT_SCOPE)
  endif()
endfunction()

# lic_product_title(<out>): "quellvantorLic <version>", with "for Qt 6" in a
# build for Qt 6 (LIC_QT_MAJOR); Qt 5's stays as it always was.
function(lic_product_title out)
  set(title "quellvantorLic ${PROJECT_VERSION}")
  if(LIC_QT_MAJOR AND NOT LIC_QT_MAJOR EQUAL 5)
    string(APPEND title " for Qt ${LIC_QT_MAJOR}")
  endif()
  set(${out} "${title}" PARENT_SCOPE)
endfunction()
