#include <windows.h>

#include <cstring>

#include "base/version.h"

namespace vantrelo {

namespace {

// The four 16-bit parts of a VS_FIXEDFILEINFO file version, in decimal, joined by ".".
std::string FormatFileVersion(unsigned long ms, unsigned long ls) {
  return std::to_string((ms >> 16) & 0xFFFF) + "." + std::to_string(ms & 0xFFFF) + "." +
         std::to_string((ls >> 16) & 0xFFFF) + "." + std::to_string(ls & 0xFFFF);
}

}  // namespace

// Reads the fixed file information straight from the resource in our own image: no copy of the
// file and no version.dll needed. A VS_VERSIONINFO block starts with three WORDs, the key
// L"VS_VERSION_INFO" and padding to a 32-bit boundary, then VS_FIXEDFILEINFO.
std::string GetVersionString() {
  const std::string unreadable = "0.0.0.0";
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
  if (!res) return unreadable;
  DWORD size = SizeofResource(self, res);
  HGLOBAL loaded = LoadResource(self, res);
  if (!loaded) return unreadable;
  const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
  if (!data) return unreadable;
  static const wchar_t key[] = L"VS_VERSION_INFO";
  const size_t keyBytes = sizeof(key);
  const size_t offset = (6 + keyBytes + 3) & ~static_cast<size_t>(3);
  if (size < offset + sizeof(VS_FIXEDFILEINFO)) return unreadable;
  if (std::memcmp(data + 6, key, keyBytes) != 0) return unreadable;
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, data + offset, sizeof info);
  if (info.dwSignature != 0xFEEF04BDu) return unreadable;
  return FormatFileVersion(info.dwFileVersionMS, info.dwFileVersionLS);
}

}  // namespace vantrelo
