# The .deb, made by CPack from the install rules (scripts/release.sh, which
# also packs the .tar.gz and the Windows .zip from the same rules with
# sorted entries: CPack's archives keep the file system's order).
# Its description names the server the plug-in asks.
if(WIN32)
  return()
endif()
set(CPACK_PACKAGE_NAME ${lic_package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${MAKER_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "identity and update-check plug-in for the Quellvantor host")
set(CPACK_PACKAGE_DESCRIPTION "The shared library that the Quellvantor robot-simulation host loads
at start-up: it gives the host its product identity and checks once a day
for a newer version. With the header quellvantor_lic.h, the names the host
library must export and a CMake package for hosts (QuellvantorLic).

This build asks for updates at
${lic_update_scheme}://${WEBSITE_ADDRESS}/lastQuellvantorVersion.txt
(maker: ${MAKER_NAME}).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES OFF) # the install step strips, keeping the debug information
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${WEBSITE_ADDRESS}/")
set(CPACK_PACKAGE_CONTACT "${LIC_PACKAGE_CONTACT}")
# The dependencies are the system's Qt and C++ runtime, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# File times: CPack takes SOURCE_DATE_EPOCH (the commit's time) when it is set.

include(CPack)
