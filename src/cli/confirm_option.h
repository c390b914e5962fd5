// The value of --confirm[=<seconds>]: how long a print waits for the printer to confirm it.
// Portable: tested natively.
#pragma once

#include <chrono>
#include <string_view>

#include "base/result.h"

namespace vantrelo {

// The longest wait --confirm takes: a day.
inline constexpr std::chrono::seconds kMaxConfirmTime{86400};

// Empty: the default (60 seconds); else a whole number of seconds from 1 to a day, digits only.
TResult<std::chrono::seconds> ParseConfirmTime(std::string_view value);

}  // namespace vantrelo
