#include "watch/folder_system_win32.h"

#include <algorithm>

#include "base/file_io_win32.h"
#include "base/system_error.h"

namespace vantrelo {

HANDLE TFolderSystem::Open(const std::string& path, DWORD access, DWORD share) {
  return CreateFileW(ApiPath(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TResult<BY_HANDLE_FILE_INFORMATION> TFolderSystem::Describe(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return LastSystemError();
  return info;
}

TResult<std::size_t> TFolderSystem::ReadAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t count) {
  // A read at a given place of a file opened for synchronous use: the claim's handle has no
  // position of its own that anyone else relies on.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!ReadFile(file, buffer, want, &got, &at)) {
    const TError error = LastSystemError();
    if (error.code == ERROR_HANDLE_EOF) return std::size_t{0};
    return error;
  }
  return static_cast<std::size_t>(got);
}

TFolderSystem& WindowsFolderSystem() {
  static TFolderSystem system;
  return system;
}

}  // namespace vantrelo
