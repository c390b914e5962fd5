/*
 * Builds the path of a neighbouring program from text alone, without asking whether it exists.
 */
#include "base/module_path.h"

namespace vantrelo {

namespace {

// "C:\..." or a UNC or device path ("\\server\share\...", "\\?\C:\...").
bool IsFullPath(std::string_view path) {
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && path[2] == '\\';
  return drive || path.starts_with("\\\\");
}

}  // namespace

std::optional<std::string> ProgramBeside(std::string_view modulePath, std::string_view name) {
  const size_t slash = modulePath.find_last_of('\\');
  // A path ending in a backslash names no file and is refused; "C:\bin\a.exe" with "b.exe" gives
  // "C:\bin\b.exe".
  if (!IsFullPath(modulePath) || slash == std::string_view::npos || slash + 1 == modulePath.size())
    return std::nullopt;
  std::string path(modulePath.substr(0, slash + 1));
  path += name;
  return path;
}

}  // namespace vantrelo
