# The .debs, made by CPack from the install rules (scripts/release.sh, which
# also packs the .tar.gz and the Windows .zips from the same rules with
# sorted entries: CPack's archives keep the file system's order). One .deb
# per component: the plug-in's, and its debug information in a -dbgsym
# package as Debian makes them. Each description's first line is its
# summary (no CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack would put before
# both). The description names the server the
# plug-in asks, or says that it has no update check.
if(WIN32)
  return()
endif()
set(CPACK_PACKAGE_NAME ${LIC_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${MAKER_NAME}")
# Lines of at most 80 characters, as Debian asks.
set(lic_description_common "With the header quellvantor_lic.h, the names the host library must
export, a CMake package for hosts (QuellvantorLic), a README for host
developers and an example host that runs the update check.")
if(LIC_UPDATE_CHECK)
  # Each pinned CA with its SHA-256 fingerprint, on two lines: on one, it
  # would run past 80 characters.
  set(lic_description_trust "")
  if(LIC_PINNED_CA_SUBJECTS)
    set(lic_halves "")
    foreach(lic_fingerprint IN LISTS LIC_PINNED_CA_SHA256)
      string(SUBSTRING "${lic_fingerprint}" 0 47 lic_first)
      string(SUBSTRING "${lic_fingerprint}" 48 -1 lic_second)
      list(APPEND lic_halves "${lic_first}:\n${lic_second}")
    endforeach()
    lic_pinned_ca_lines(lic_description_trust "${LIC_PINNED_CA_SUBJECTS}" "${lic_halves}"
      "Pinned CA: <subject>\nSHA-256 fingerprint <fingerprint>")
    string(PREPEND lic_description_trust "\nIts HTTPS check trusts only these CA certificates:\n")
  elseif(LIC_UPDATE_HTTPS)
    set(lic_description_trust "\nIts HTTPS check trusts the system's root certificates.")
  endif()
  set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "identity and update-check plug-in for the Quellvantor host
The shared library that the Quellvantor robot-simulation host loads at
start-up: it gives the host its product identity and checks once a day for
a newer version.
${lic_description_common}
For the maker, quellvantor-lic-check shows what the plug-in makes of a
version file, on disk or on the server, before the hosts read it.

This build asks for updates at
${lic_update_scheme}://${WEBSITE_ADDRESS}/lastQuellvantorVersion.txt
(maker: ${MAKER_NAME}).${lic_description_trust}")
else()
  set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "identity plug-in for the Quellvantor host, no update check
The shared library that the Quellvantor robot-simulation host loads at
start-up: it gives the host its product identity.
${lic_description_common}

This build has no update check: it never contacts a server, writes no file
and uses no Qt library (maker: ${MAKER_NAME}).")
  # The same files as the plug-in with the update check: one or the other.
  set(CPACK_DEBIAN_PLUGIN_PACKAGE_CONFLICTS ${lic_checking_package_name})
  set(CPACK_DEBIAN_PLUGIN_PACKAGE_REPLACES ${lic_checking_package_name})
  set(CPACK_DEBIAN_DEBUG_PACKAGE_CONFLICTS ${lic_checking_package_name}-dbgsym)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_REPLACES ${lic_checking_package_name}-dbgsym)
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES OFF) # the install step strips, keeping the debug information
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin debug)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME ${LIC_PACKAGE_NAME})
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SECTION libs)
# The dependencies are the system's Qt and C++ runtime, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME ${LIC_PACKAGE_NAME}-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "${LIC_PACKAGE_NAME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "debug symbols for ${LIC_PACKAGE_NAME}
The debug information of the plug-in of ${LIC_PACKAGE_NAME} ${PROJECT_VERSION}
(and of its quellvantor-lic-check, where it has the update check), below
/usr/lib/debug/.build-id/, where gdb finds each by its build id.")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The maker's site, with the scheme the update check asks.
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${lic_update_scheme}://${WEBSITE_ADDRESS}/")
set(CPACK_PACKAGE_CONTACT "${LIC_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# File times: CPack takes SOURCE_DATE_EPOCH (the commit's time) when it is set.

include(CPack)
