# What `cmake --install` puts in place, and the CPack archive.
#   <prefix>/include/morvend.h
#   <prefix>/<module folder>/   Morvend.dll, Zembor_MorvendEdge.dll, Strevolin.dll
#   <prefix>/bin/morvend        the tool (native builds), its sample in share/morvend/
#   <prefix>/<doc>/examples/    the examples' sources
#   <prefix>/lib/cmake/Morvend/ the CMake package
# The module folder is modules/ on Windows and lib/morvend/ elsewhere.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/include/morvend.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT header)
# The examples' sources, for integrators to build against the package.
if(WIN32)
  set(MORVEND_INSTALL_EXAMPLEDIR examples)
else()
  set(MORVEND_INSTALL_EXAMPLEDIR ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${MORVEND_INSTALL_EXAMPLEDIR} COMPONENT examples)
install(TARGETS Morvend Zembor_MorvendEdge Strevolin
        LIBRARY DESTINATION ${MORVEND_INSTALL_MODULEDIR} COMPONENT modules
        RUNTIME DESTINATION ${MORVEND_INSTALL_MODULEDIR} COMPONENT modules)
if(TARGET morvend)
  install(TARGETS morvend RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()

set(MORVEND_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvend)
install(TARGETS morvend_interface EXPORT MorvendTargets COMPONENT cmake)
install(EXPORT MorvendTargets NAMESPACE Morvend:: DESTINATION ${MORVEND_PACKAGE_DIR}
        COMPONENT cmake)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MorvendConfig.cmake.in
  ${CMAKE_BINARY_DIR}/MorvendConfig.cmake
  INSTALL_DESTINATION ${MORVEND_PACKAGE_DIR}
  PATH_VARS MORVEND_INSTALL_MODULEDIR CMAKE_INSTALL_INCLUDEDIR)
# 0.x: a new minor version may change the boundary. The version file also
# refuses a host of the other word size (the modules cannot load there).
write_basic_package_version_file(${CMAKE_BINARY_DIR}/MorvendConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/MorvendConfig.cmake ${CMAKE_BINARY_DIR}/MorvendConfigVersion.cmake
        DESTINATION ${MORVEND_PACKAGE_DIR} COMPONENT cmake)

# The short text on loading the pen, at the top of the release archive.
if(MINGW)
  set(MORVEND_COMPILER_NOTE "MinGW-w64 g++ with POSIX threads, libstdc++, 32-bit")
else()
  set(MORVEND_COMPILER_NOTE "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}, libstdc++")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/how-to-load.txt.in ${CMAKE_BINARY_DIR}/HOW-TO-LOAD.txt @ONLY)
if(WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/HOW-TO-LOAD.txt DESTINATION . COMPONENT notes)
else()
  install(FILES ${CMAKE_BINARY_DIR}/HOW-TO-LOAD.txt DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT notes)
endif()

# The release archive (cpack -G ZIP in the Windows build): the module
# folder, the header and the text, nothing of the build.
set(CPACK_PACKAGE_NAME Morvend)
set(CPACK_PACKAGE_VENDOR Morvend)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "An edge-snapping pen for raster image editors")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL modules header notes)
set(CPACK_PACKAGE_FILE_NAME Morvend-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-${CMAKE_SYSTEM_NAME})
include(CPack)
