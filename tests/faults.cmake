# Faults around every program: inputs that cannot be opened, are unusual or
# are also the output, output that cannot be written, standard input that
# ends at once, cannot be read, is non-blocking or a terminal, and a reader
# that stops early.
korvel_program_test(faults_test SOURCES faults_test.cpp
  PROGRAMS korvel1 korvel2 korvel3 korvel4 vosket3 vosket4 vosket6 vosket7 peak_rss_probe)

# The small process between the test and a program whose peak memory is
# measured: a child forked from the test itself starts with the test's pages
# counted. It is built without sanitizers so that it stays small.
add_executable(peak_rss_probe peak_rss_probe.cpp)
foreach(property COMPILE_OPTIONS LINK_OPTIONS)
  get_target_property(options peak_rss_probe ${property})
  if(options)
    list(FILTER options EXCLUDE REGEX "sanitize")
    set_property(TARGET peak_rss_probe PROPERTY ${property} "${options}")
  endif()
endforeach()
