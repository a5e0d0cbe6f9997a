# What `cmake --install` puts in a prefix: the layer and the tree module as
# static libraries, their headers under include/textio and include/tree, and
# the CMake package Korvel. An outside project then writes
#   find_package(Korvel REQUIRED)
#   target_link_libraries(app PRIVATE Korvel::Korvel)
# and gets the tree module, the Scanner stand-in, the layer and the entry
# point. With a scanner of its own it links Korvel::Belvano and
# Korvel::textio_main instead, leaving the stand-in out.
include(CMakePackageConfigHelpers)

set(korvel_package_dir lib/cmake/Korvel)

install(TARGETS textio textio_main belvano scanner_standin korvel
        EXPORT KorvelTargets
        ARCHIVE DESTINATION lib
        FILE_SET HEADERS DESTINATION include)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/textio/ DESTINATION include/textio FILES_MATCHING PATTERN "*.h")

install(EXPORT KorvelTargets NAMESPACE Korvel:: DESTINATION ${korvel_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KorvelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KorvelConfig.cmake
                              INSTALL_DESTINATION ${korvel_package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KorvelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KorvelConfig.cmake ${PROJECT_BINARY_DIR}/KorvelConfigVersion.cmake
        DESTINATION ${korvel_package_dir})
