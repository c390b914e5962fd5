// The one text for a Windows error code.
#pragma once

#include <string>

#include "base/result.h"

namespace vantrelo {

// The system's text for a Windows error code (GetLastError), without its trailing line break;
// "System error <code>" when the system has none.
std::string SystemErrorText(unsigned long code);

// The error a Windows error code stands for: its text and the code.
TError SystemError(unsigned long code);

// The error of the Windows call that just failed (GetLastError).
TError LastSystemError();

}  // namespace vantrelo
