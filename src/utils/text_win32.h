// UTF-8 <-> wide strings at the Windows calls. Lossless both ways (see Utf16ToWtf8): a name taken
// from Windows and handed back reaches the same file, key or printer.
#pragma once

#include <string>
#include <string_view>

#include "utils/text.h"

namespace vantrelo {

inline std::wstring Wide(std::string_view s) {
  std::u16string u = Wtf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

inline std::string Narrow(std::wstring_view s) {
  return Utf16ToWtf8(std::u16string(s.begin(), s.end()));
}

}  // namespace vantrelo
