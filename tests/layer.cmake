# Small programs that show the runtime frame from outside.
set(layer_test_programs startup_order_program import_cycle_program unknown_import_program halt_program
                        storage_program)
foreach(program IN LISTS layer_test_programs)
  add_executable(${program} layer/${program}.cpp)
  target_link_libraries(${program} PRIVATE textio_main)
endforeach()
korvel_program_test(runtime_test SOURCES layer/runtime_test.cpp PROGRAMS ${layer_test_programs})

# The layer's operations, in process.
add_executable(textio_test layer/console_capture.cpp layer/text_test.cpp layer/channel_test.cpp
  layer/storage_test.cpp)
target_link_libraries(textio_test PRIVATE textio test_support GTest::gtest_main)
korvel_discover_tests(textio_test)
