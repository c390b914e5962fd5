/*
 * Compares two UTF-8 texts by Windows' own ordinal case rules, independent of locale; a failed or
 * oversized comparison counts as different.
 */
#include <windows.h>

#include "base/text_win32.h"

namespace vantrelo {

bool SameTextIgnoreCase(std::string_view a, std::string_view b) {
  const std::wstring wa = Wide(a), wb = Wide(b);
  if (wa.size() > 0x7FFFFFFF || wb.size() > 0x7FFFFFFF) return false;
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace vantrelo
