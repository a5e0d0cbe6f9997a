// A PL/0 expression or condition worked out on a stopped program's values,
// with the machine's checked arithmetic: what `print` and `evaluate` show.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backend/Debugger.h"

namespace Debugger {

// `lookup` gives a name's value, or nullopt when nothing of that name is seen.
Value EvaluateExpression(std::string_view text,
                         const std::function<std::optional<std::int64_t>(std::string_view)>& lookup);

}  // namespace Debugger
