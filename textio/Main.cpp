/*
 * Hands the process's arguments to the runtime and returns its result as the exit status.
 */
#include "textio/Runtime.h"

int main(int argc, char** argv) { return Runtime::Run(argc, argv); }
