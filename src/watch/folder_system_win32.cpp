#include "watch/folder_system_win32.h"

#include <algorithm>

#include "base/file_io_win32.h"
#include "base/system_functions_win32.h"
#include "base/system_error.h"

namespace vantrelo {
namespace {

// FILE_INFORMATION_CLASS's FileInternalInformation (ntifs.h; winternl.h does not name it everywhere).
constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);

}  // namespace

HANDLE TFolderSystem::Open(const std::string& path, DWORD access, DWORD share) {
  return CreateFileW(ApiPath(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TResult<TFileFacts> TFolderSystem::Describe(HANDLE file) {
  // Three small questions: GetFileInformationByHandle also asks for the volume's serial number,
  // which costs milliseconds a file under Wine (FileInternalInformation: "the 8-byte file
  // reference number", the index GetFileInformationByHandle gives).
  TFileFacts facts;
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  IO_STATUS_BLOCK status = {};
  LARGE_INTEGER index = {};
  const auto query = Ntdll().NtQueryInformationFile;
  if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
      GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) && query &&
      query(file, &status, &index, sizeof index, kFileInternalInformation) >= 0) {
    facts.attributes = basic.FileAttributes;
    facts.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    facts.index = static_cast<std::uint64_t>(index.QuadPart);
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return LastSystemError();
  facts.attributes = info.dwFileAttributes;
  facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return facts;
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
