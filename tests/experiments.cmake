# The experiment programs, run as a user would. The shipped examples are read
# from the source tree.
korvel_program_test(experiments_test SOURCES experiments_test.cpp
                    PROGRAMS vosket3 vosket4 vosket6 vosket7)
target_compile_definitions(experiments_test PRIVATE KORVEL_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
