# Installs the build in BUILD_DIR (configuration CONFIG) into a fresh prefix
# under WORK_DIR and checks what lands there: the programs in bin/, the public
# headers under include/korvel/. Then builds the outside client against that
# prefix alone (a program, and a shared object holding the tree module), runs
# the program and checks what it writes. CXX_FLAGS carries the build's
# sanitizer flags, which the installed libraries need. PROGRAMS names the
# programs that the install must hold, separated by commas.
cmake_minimum_required(VERSION 3.20)
foreach(var BUILD_DIR CONFIG CLIENT_DIR WORK_DIR CXX_COMPILER PROGRAMS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGV}\n${out}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix})

foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS ${prefix}/bin/${program})
    message(FATAL_ERROR "the install has no bin/${program}")
  endif()
endforeach()
file(GLOB installed_programs RELATIVE ${prefix}/bin ${prefix}/bin/*)
list(SORT installed_programs)
list(SORT PROGRAMS)
if(NOT installed_programs STREQUAL PROGRAMS)
  message(FATAL_ERROR "bin/ holds ${installed_programs}, not ${PROGRAMS}")
endif()
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(header IN LISTS headers)
  if(NOT header MATCHES "^korvel/(textio|tree)/[A-Za-z]+\\.h$")
    message(FATAL_ERROR "a header outside include/korvel/textio and include/korvel/tree: ${header}")
  endif()
endforeach()
foreach(header korvel/textio/Runtime.h korvel/textio/STextIO.h korvel/tree/Belvano.h)
  if(NOT header IN_LIST headers)
    message(FATAL_ERROR "the install has no include/${header}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CLIENT_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${CONFIG}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

execute_process(COMMAND ${WORK_DIR}/build/outside_client
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "sequence from origin 42\nlinks: no statement\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL "")
  message(FATAL_ERROR "outside_client: status ${status}\nstdout:\n${out}\nstderr:\n${err}\nwanted stdout:\n${expected}")
endif()
