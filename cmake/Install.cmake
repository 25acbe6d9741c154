# Install rules: the library, its headers, the CMake package (rangelib::rangelib), rangelib.pc,
# and with RANGELIB_BUILD_TOOLS the tools and their manual pages.
include(CMakePackageConfigHelpers)

install(TARGETS rangelib EXPORT rangelibTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# The GDAL module that --georef opens (and the installed library too), in the library folder's
# rangelib/, where the library looks for it from bin/ and from the configured prefix.
if(RANGELIB_GDAL)
  install(TARGETS rangelib_gdal LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/rangelib
          COMPONENT tools)
endif()
install(FILES ${RANGELIB_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/rangelib
        COMPONENT development)
install(FILES ${RANGELIB_DETAIL_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/rangelib/detail
        COMPONENT development)

set(RANGELIB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rangelib)
install(EXPORT rangelibTargets NAMESPACE rangelib:: DESTINATION ${RANGELIB_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/rangelibConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/rangelibConfig.cmake
                              INSTALL_DESTINATION ${RANGELIB_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/rangelibConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rangelibConfig.cmake
              ${PROJECT_BINARY_DIR}/rangelibConfigVersion.cmake
        DESTINATION ${RANGELIB_CMAKE_DIR} COMPONENT development)

# rangelib.pc names its folders relative to its own, so the installed tree may move.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(RANGELIB_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH RANGELIB_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  set(RANGELIB_PC_PREFIX "\${pcfiledir}/${RANGELIB_PC_UP}")
endif()
set(RANGELIB_PC_LIBS "${CMAKE_THREAD_LIBS_INIT}")
# With GDAL the library opens its GDAL module (installed below) at run time: dlopen, not GDAL.
if(RANGELIB_GDAL AND CMAKE_DL_LIBS)
  string(APPEND RANGELIB_PC_LIBS " -l${CMAKE_DL_LIBS}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/rangelib.pc.in ${PROJECT_BINARY_DIR}/rangelib.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rangelib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

if(RANGELIB_BUILD_TOOLS)
  install(TARGETS ${RANGELIB_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  if(RANGELIB_MAN_PAGES)
    install(FILES ${RANGELIB_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endif()
endif()
# The README links to the pages under docs/, which go beside it with their pictures.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT tools)
file(GLOB RANGELIB_DOC_PAGES ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${RANGELIB_DOC_PAGES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/examples/southward.mp
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT tools)
