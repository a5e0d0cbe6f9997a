// GoogleTest's tests as the body of a program of the runtime frame, so that
// they run once the modules they import have started: register
// RunAllTests as the program's body and return RunTestsAsProgram from main.
#pragma once

#include <gtest/gtest.h>

#include "textio/Runtime.h"

namespace testing_support {

inline int testsStatus = 1;  // until the tests have run

inline void RunAllTests() { testsStatus = RUN_ALL_TESTS(); }

// The frame's status when it failed, the tests' otherwise.
inline int RunTestsAsProgram(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int status = Runtime::Run(argc, argv);
  return status != 0 ? status : testsStatus;
}

}  // namespace testing_support
