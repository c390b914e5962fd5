#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "base/file_io_win32.h"
#include "base/file_reader_win32.h"
#include "base/text_win32.h"

namespace vantrelo {
namespace {

constexpr ULONGLONG kTransientBudgetMs = 2000;

}  // namespace

bool IsMissingFileError(unsigned long error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return {};
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return {};
  full.resize(size);
  return full;
}

std::wstring ApiPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  const std::wstring full = FullPath(wide);
  if (full.size() < MAX_PATH) return wide;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IsTransientFileError(unsigned long error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return true;
    default:
      return false;
  }
}

bool RetryTransient(const std::function<bool()>& attempt) {
  const ULONGLONG start = GetTickCount64();
  DWORD pause = 10;
  for (;;) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (!IsTransientFileError(error) || GetTickCount64() - start >= kTransientBudgetMs) {
      SetLastError(error);
      return false;
    }
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 200);
  }
}

TReadResult ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const std::wstring w = ApiPath(path);
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return IsMissingFileError(GetLastError()) ? TReadResult::NoFile : TReadResult::Failed;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return TReadResult::NoFile;

  bool missing = false;
  const bool read = RetryTransient([&] {
    bytes.clear();
    // Shared for deleting too, so a writer can swap in a new file while we read the old one.
    TFileReader file;
    if (!file.Open(path, TFileReader::TSharing::ReadWriteDelete)) {
      missing = IsMissingFileError(GetLastError());
      return false;
    }
    std::uint64_t size = 0;
    if (file.Size(size) && size > 0 && size < bytes.max_size()) bytes.reserve(static_cast<size_t>(size));
    char piece[64 * 1024];
    for (;;) {
      size_t got = 0;
      if (!file.ReadNext(piece, sizeof piece, got)) return false;
      if (got == 0) return true;
      bytes.append(piece, got);
    }
  });
  if (read) return TReadResult::Ok;
  bytes.clear();
  return missing ? TReadResult::NoFile : TReadResult::Failed;
}

}  // namespace vantrelo
