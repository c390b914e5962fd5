// UTF-8 <-> wide strings at the Windows calls. Lossless both ways: names from Windows (arguments,
// files, registry keys, printers) may hold unpaired surrogates, which travel in their own
// three-byte form; one turned into U+FFFD would name another file or key when handed back.
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace vantrelo {

inline std::wstring Wide(std::string_view s) {
  std::u16string u = Utf8ToUtf16(s, true);
  return std::wstring(u.begin(), u.end());
}

inline std::string Narrow(std::wstring_view s) {
  return Utf16ToUtf8(std::u16string(s.begin(), s.end()), true);
}

}  // namespace vantrelo
