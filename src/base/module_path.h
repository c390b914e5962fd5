#pragma once

#include <string>

namespace vantrelo {

// The full path of the running executable as Windows records it for our module (UTF-8),
// of any length.
std::string ModulePath();

}  // namespace vantrelo
