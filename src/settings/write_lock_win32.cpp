#include <windows.h>

#include "base/text_win32.h"
#include "settings/write_lock_win32.h"

namespace vantrelo {

std::wstring WriteLockName(const std::string& resolvedPath) {
  std::wstring path = Wide(resolvedPath);
  // One spelling for the same file: without the long-path prefix, in upper case.
  if (path.starts_with(L"\\\\?\\UNC\\"))
    path = L"\\\\" + path.substr(8);
  else if (path.starts_with(L"\\\\?\\"))
    path = path.substr(4);
  if (!path.empty()) {
    std::wstring upper(path.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                      upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0) == static_cast<int>(path.size()))
      path = upper;
  }
  // A path may be longer than a name may be, and may hold backslashes: name it by a hash (FNV-1a).
  unsigned long long hash = 14695981039346656037ull;
  for (wchar_t c : path) {
    hash = (hash ^ static_cast<unsigned>(c & 0xFF)) * 1099511628211ull;
    hash = (hash ^ static_cast<unsigned>((c >> 8) & 0xFF)) * 1099511628211ull;
  }
  static const wchar_t hex[] = L"0123456789abcdef";
  std::wstring name = L"Local\\Vantrelo.SettingsWriter.";
  for (int shift = 60; shift >= 0; shift -= 4) name += hex[(hash >> shift) & 0xF];
  return name;
}

TWriteLock::TWriteLock(const std::string& resolvedPath)
    : mutex_(CreateMutexW(nullptr, FALSE, WriteLockName(resolvedPath).c_str())) {}

TWriteLock::~TWriteLock() {
  if (held_) ReleaseMutex(mutex_.Get());
}

bool TWriteLock::Acquire(unsigned long timeoutMs) {
  if (!mutex_) return false;
  if (held_) return true;
  const DWORD wait = WaitForSingleObject(mutex_.Get(), timeoutMs);
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  return held_;
}

}  // namespace vantrelo
