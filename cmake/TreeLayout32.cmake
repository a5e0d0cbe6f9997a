# The tree module's records keep their fields and order on every target, with
# the target's sizes; the layout that tree/Belvano.h promises, and checks, is
# x86-64's. A build for a target whose pointers are not 8 bytes (the
# playground's 32-bit WebAssembly) compiles against a copy of that header in
# which the checks stand under x86-64 alone. The copy comes first on the
# include path of every target, so "tree/Belvano.h" names it everywhere; the
# header itself stays as it is.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  return()
endif()
set(korvel_tree_header ${PROJECT_SOURCE_DIR}/tree/Belvano.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${korvel_tree_header})
file(READ ${korvel_tree_header} header)
set(first "// The layout clients and other tools may rely on.\n")
set(last "sizeof(ExpressionNode) == 40);\n")
string(FIND "${header}" "${first}" at_first)
string(FIND "${header}" "${last}" at_last)
if(at_first LESS 0 OR at_last LESS at_first)
  message(FATAL_ERROR "tree/Belvano.h: its layout checks are not where a 32-bit build expects them")
endif()
string(REPLACE "${first}" "${first}#if defined(__x86_64__)\n" header "${header}")
string(REPLACE "${last}" "${last}#endif\n" header "${header}")
set(korvel_tree32_root ${PROJECT_BINARY_DIR}/include-roots/tree-32bit)
file(CONFIGURE OUTPUT ${korvel_tree32_root}/tree/Belvano.h CONTENT "${header}" @ONLY)
include_directories(BEFORE ${korvel_tree32_root})
