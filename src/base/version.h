#pragma once

#include <string>

namespace vantrelo {

// The file version of the executable's own version resource as "a.b.c.d"; "0.0.0.0" when the
// resource is missing or cannot be read.
std::string GetVersionString();

}  // namespace vantrelo
