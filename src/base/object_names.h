// The names of Vantrelo's kernel objects (the console twin's stop event, the settings writers'
// lock, the hot folder watchers' presence and stop): one scheme, "Local\Vantrelo.<kind>.<id>",
// in the session's own namespace, so that only programs of the same Windows session meet.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

inline std::string SessionObjectName(std::string_view kind, std::string_view id) {
  return "Local\\Vantrelo." + std::string(kind) + "." + std::string(id);
}

// An id for a name of any length and any characters (a path, which may hold backslashes, which
// object names cannot): 16 hex digits of the 64-bit FNV-1a hash of `key`'s UTF-16 code units, each
// low byte first. Give it a NameKey, so that every spelling of one name gives one id.
std::string ObjectKey(std::string_view key);

}  // namespace vantrelo
