# Sources include headers by folder ("textio/Runtime.h"). The project's top
# directory would let any target reach every folder, so each library publishes
# a directory of the build instead that holds a link named after its own
# folder and nothing else: an include across the layers then fails unless the
# target links the library of that folder.
#
#   korvel_publish_folder(<target> <folder> [FILES <header>...])
#
# With FILES only those headers of the folder are published (a header-only
# piece that a program of another folder links on its own). Installed, the
# headers lie under include/korvel/<folder>/, so a client writes the same
# includes.
function(korvel_publish_folder target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FILES")
  if(arg_FILES)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS arg_FILES)
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope}
    $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/korvel>)
endfunction()

# A library that a client may link into a shared object of its own, or that
# is one itself with BUILD_SHARED_LIBS: position-independent code. GCC would
# then stop inlining and calling directly within the library, in case a
# function were replaced at load time; nothing here is replaced.
function(korvel_relocatable)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-semantic-interposition>)
  endforeach()
endfunction()
