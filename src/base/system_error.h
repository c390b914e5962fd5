// The one text for a Windows error code.
#pragma once

#include <string>

namespace vantrelo {

// The system's text for a Windows error code (GetLastError), without its trailing line break;
// "System error <code>" when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace vantrelo
