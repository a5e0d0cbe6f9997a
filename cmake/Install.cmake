# What `cmake --install` puts in a prefix: the programs in bin/; the layer and
# the tree module as libraries, their public headers under include/korvel/,
# and the CMake package Korvel with two components:
#   TextIO   Korvel::textio, the layer; Korvel::textio_main, its entry point
#   Belvano  Korvel::Belvano, the tree module; Korvel::ScannerStandIn; and
#            Korvel::Korvel, which links both with the layer and entry point
# An outside project writes
#   find_package(Korvel REQUIRED COMPONENTS Belvano)
#   target_link_libraries(app PRIVATE Korvel::Korvel)
# and gets the tree module, the Scanner stand-in, the layer and the entry
# point. With a scanner of its own it links Korvel::Belvano and
# Korvel::textio_main instead, leaving the stand-in out.
include(CMakePackageConfigHelpers)

install(TARGETS korvel1 korvel2 korvel3 korvel4 vosket3 vosket4 vosket6 vosket7 korvel_program)

# The layer's public headers: what a program includes, and what those include.
set(textio_public_headers
  Channel.h ConsoleOutput.h Hold.h IOResult.h NumberIO.h Probe.h ProgramArgs.h Runtime.h SeqFile.h STextIO.h
  Storage.h Strings.h SWholeIO.h Text.h TextIO.h)
list(TRANSFORM textio_public_headers PREPEND ${PROJECT_SOURCE_DIR}/textio/)
install(FILES ${textio_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel/textio)
install(FILES ${PROJECT_SOURCE_DIR}/tree/Belvano.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel/tree)

set(korvel_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Korvel)
install(TARGETS textio textio_main EXPORT KorvelTextIOTargets)
install(TARGETS belvano scanner_standin korvel EXPORT KorvelBelvanoTargets)
foreach(component TextIO Belvano)
  install(EXPORT Korvel${component}Targets NAMESPACE Korvel:: DESTINATION ${korvel_package_dir})
endforeach()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KorvelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KorvelConfig.cmake
                              INSTALL_DESTINATION ${korvel_package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KorvelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KorvelConfig.cmake ${PROJECT_BINARY_DIR}/KorvelConfigVersion.cmake
        DESTINATION ${korvel_package_dir})

# The editors' files: Vim's where Vim looks for a system's own
# (share/vim/vimfiles), the VS Code extension folder under share/korvel/.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vscode DESTINATION ${CMAKE_INSTALL_DATADIR}/korvel/editors)
