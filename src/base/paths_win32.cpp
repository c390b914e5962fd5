/*
 * Converts UTF-8 paths to the wide forms the Windows file calls take, and back to text for people.
 * The existence checks at the end go through ApiPath, so a long path is looked up like a short
 * one. ApiPath and FullFolderPath build on FullPath; DisplayPath and SamePath drop the long-path
 * prefix through PlainPath.
 */
#include "base/paths.h"

#include <windows.h>

#include "base/file_io_win32.h"
#include "base/names_win32.h"
#include "base/text_win32.h"

namespace vantrelo {
namespace {

std::wstring PlainPath(std::wstring_view path) {
  // Tested first, since the shorter prefix matches these paths too. Seven of the eight characters
  // go: \\?\UNC\srv\x leaves \srv\x, and the added backslash makes \\srv\x.
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + std::wstring(path.substr(7));
  if (path.starts_with(L"\\\\?\\")) return std::wstring(path.substr(4));
  return std::wstring(path);
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return {};
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // The first call's size counts the terminating null, this one's does not: 5, then 4 for C:\a. A
  // size that is not smaller means the full form grew between the calls.
  if (size == 0 || size >= full.size()) return {};
  full.resize(size);
  return full;
}

std::string FullFolderPath(const std::string& folder) {
  std::wstring full = FullPath(Wide(folder));
  // "C:\" keeps its backslash; "C:\Labels\" and "\\server\share\" lose theirs.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return Narrow(full);
}

std::wstring ApiPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  const std::wstring full = FullPath(wide);
  // The full form only decides: a short path is returned as given, even a relative one, and so is
  // one whose full form failed (empty).
  if (full.size() < MAX_PATH) return wide;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string DisplayPath(std::wstring_view path) { return Narrow(PlainPath(path)); }

bool SamePath(std::wstring_view a, std::wstring_view b) {
  return SameTextIgnoreCase(Narrow(PlainPath(a)), Narrow(PlainPath(b)));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + std::string(name);
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathTaken(const std::string& path) {
  if (GetFileAttributesW(ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  return !IsMissingFileError(GetLastError());
}

}  // namespace vantrelo
