// The one report of an exception caught by a catch-all.
#pragma once

#include <string>

namespace vantrelo {

// The message of the exception being handled: its own text, "Out of memory." for a failed
// allocation, "Unexpected error." for anything that is not a standard exception. Call it only
// inside a catch block.
std::string CurrentExceptionMessage();

}  // namespace vantrelo
