#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrelo {

// The full path of the running executable as Windows records it for our module (UTF-8),
// of any length.
std::string ModulePath();

// The full path of the program `name` in the folder of `modulePath`. Nothing when `modulePath` is
// not a full path with a folder (empty when the module's path could not be read, a bare name, a
// drive-relative "C:name"): a program started by a name without its folder would be searched for
// in the current folder and along PATH.
std::optional<std::string> ProgramBeside(std::string_view modulePath, std::string_view name);

}  // namespace vantrelo
