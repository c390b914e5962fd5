/*
 * Asks Windows for the executable's path with a buffer that doubles until the path fits.
 */
#include <windows.h>

#include "base/module_path.h"
#include "base/text_win32.h"

namespace vantrelo {

std::string ModulePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A count equal to the buffer's size means the path was cut short, so only a smaller one is
    // complete.
    if (n < buf.size()) {
      buf.resize(n);
      return Narrow(buf);
    }
    if (buf.size() >= 32768 * 2) return Narrow(buf);  // longer than any Windows path
    buf.resize(buf.size() * 2);
  }
}

}  // namespace vantrelo
