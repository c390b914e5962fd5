/*
 * Turns Windows error codes into message text and TError values. LastSystemError belongs straight
 * after the failed call, before another call replaces the thread's error code.
 */
#include <windows.h>

#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result;
  if (n && text) result = Narrow(std::wstring_view(text, n));
  // The system allocated this buffer (FORMAT_MESSAGE_ALLOCATE_BUFFER), so it is freed with
  // LocalFree, after Narrow has made its own string.
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
    result.pop_back();
  if (result.empty()) result = "System error " + std::to_string(code);
  return result;
}

TError SystemError(unsigned long code) { return {SystemErrorText(code), code}; }

TError LastSystemError() { return SystemError(GetLastError()); }

}  // namespace vantrelo
