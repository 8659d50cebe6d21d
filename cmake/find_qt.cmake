# The Qt the plug-in is built for, LIC_QT_MAJOR 5 or 6: a plug-in runs only
# in a host of its own Qt major version.
#
# lic_find_qt(<component>...) finds those components of that Qt, with Qt's
# versionless targets (Qt::Core), which a Qt 5 before 5.15 does not make.
set(LIC_QT_MAJOR 5 CACHE STRING "The Qt major version the plug-in is built for: 5 or 6")
set_property(CACHE LIC_QT_MAJOR PROPERTY STRINGS 5 6)
if(NOT LIC_QT_MAJOR MATCHES "^[56]$")
  message(FATAL_ERROR "LIC_QT_MAJOR=${LIC_QT_MAJOR}: 5 or 6")
endif()
# The oldest Qt 5 the code builds with: QByteArray::compare (5.12),
# QSysInfo::machineUniqueId (5.11), QMetaObject::invokeMethod with a functor
# (5.10).
if(LIC_QT_MAJOR EQUAL 5)
  set(lic_qt_minimum 5.12)
else()
  set(lic_qt_minimum 6.2)
endif()

macro(lic_find_qt)
  find_package(Qt${LIC_QT_MAJOR} ${lic_qt_minimum} REQUIRED COMPONENTS ${ARGN})
  foreach(lic_qt_component IN ITEMS ${ARGN})
    if(NOT TARGET Qt::${lic_qt_component})
      add_library(Qt::${lic_qt_component} INTERFACE IMPORTED)
      set_target_properties(Qt::${lic_qt_component} PROPERTIES
        INTERFACE_LINK_LIBRARIES Qt${LIC_QT_MAJOR}::${lic_qt_component})
    endif()
  endforeach()
endmacro()
