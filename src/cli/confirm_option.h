// The value of --confirm[=<seconds>]: how long a print waits for the printer to confirm it.
// Portable: tested natively.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/options.h"
#include "base/result.h"
#include "printing/confirm.h"

namespace vantrelo {

// The longest wait --confirm takes: a day.
inline constexpr std::chrono::seconds kMaxConfirmTime{86400};

// Empty: the default (60 seconds); else a whole number of seconds from 1 to a day, digits only.
TResult<std::chrono::seconds> ParseConfirmTime(std::string_view value);

// A command's --confirm: none when it is not given, else the request with its time and its wait
// lines going to `onWait`; an error (with "Nothing was printed.") when the time cannot be taken.
TResult<std::optional<TConfirmRequest>> ConfirmRequestOf(const TArguments& args,
                                                         std::function<void(const std::string&)> onWait);

}  // namespace vantrelo
