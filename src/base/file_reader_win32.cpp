/*
 * Opens a file, tells what it is and reads it in pieces, all through one owned handle. Open must
 * have succeeded before the other calls, which pass that handle straight to Windows. Each ReadNext
 * moves the handle's file position on, so repeated calls walk the file to its end, where the count
 * is 0. A failed call gives the system's last error in place of a value.
 */
#include "base/file_reader_win32.h"

#include <algorithm>

#include "base/file_io_win32.h"
#include "base/system_error.h"

namespace vantrelo {

TStatus TFileReader::Open(const std::string& path, TSharing sharing) {
  DWORD share = FILE_SHARE_READ;
  // Each test withholds one right: ReadDelete goes without write sharing, ReadWrite without delete
  // sharing, and ReadWriteDelete passes both tests.
  if (sharing != TSharing::ReadDelete) share |= FILE_SHARE_WRITE;
  if (sharing != TSharing::ReadWrite) share |= FILE_SHARE_DELETE;
  file_.Reset(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) return LastSystemError();
  return {};
}

bool TFileReader::IsDiskFile() const { return GetFileType(file_.Get()) == FILE_TYPE_DISK; }

TResult<std::uint64_t> TFileReader::Size() const {
  LARGE_INTEGER s = {};
  if (!GetFileSizeEx(file_.Get(), &s)) return LastSystemError();
  return static_cast<std::uint64_t>(s.QuadPart);
}

TResult<TFileStamp> TFileReader::Stamp() const { return ReadFileStamp(file_.Get()); }

TResult<TFileStamp> ReadFileStamp(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return LastSystemError();
  TFileStamp stamp;
  stamp.volume = info.dwVolumeSerialNumber;
  // Windows gives the 64-bit values as 32-bit halves; the high half is widened first, since a
  // 32-bit value cannot be shifted by 32.
  stamp.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.lastWrite =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return stamp;
}

TResult<std::size_t> TFileReader::ReadNext(void* buffer, std::size_t capacity) {
  // One ReadFile takes a 32-bit count; a larger buffer is simply filled by the next call.
  const DWORD count = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
  DWORD n = 0;
  if (!ReadFile(file_.Get(), buffer, count, &n, nullptr)) return LastSystemError();
  return static_cast<std::size_t>(n);
}

}  // namespace vantrelo
