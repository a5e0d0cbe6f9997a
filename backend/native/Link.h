// The last step of build: the object file and the runtime library, linked
// into an executable by the system's compiler driver.
#pragma once

#include <string>
#include <vector>

namespace Native {

// Links the objects at `objectPaths` into the executable `outputPath`,
// through a temporary file beside it that replaces it whole at the end, so
// that builds to one output at once each leave a whole executable. The
// driver and its options are the ones this project was built with; the
// runtime library lies at ../lib/korvel/ from korvel-native's own directory,
// in the build tree and in an installed tree alike. Throws
// std::runtime_error with the reason when no executable results; the
// driver's own messages have gone to standard error.
void Link(const std::vector<std::string>& objectPaths, const std::string& outputPath);

}  // namespace Native
