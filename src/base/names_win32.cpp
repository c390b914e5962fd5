#include "base/names_win32.h"

#include <windows.h>

#include "base/text_win32.h"

namespace vantrelo {

std::string NameKey(std::string_view name) {
  const std::wstring wide = Wide(name);
  if (wide.empty() || wide.size() > 0x7FFFFFFF) return std::string(name);
  // Upper-casing maps each code unit to one: the key is as long as the name.
  std::wstring upper(wide.size(), L'\0');
  const int size = static_cast<int>(wide.size());
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), size, upper.data(), size, nullptr, nullptr,
                    0) != size)
    return std::string(name);
  return Narrow(upper);
}

bool SameTextIgnoreCase(std::string_view a, std::string_view b) { return NameKey(a) == NameKey(b); }

}  // namespace vantrelo
