#include "base/file_reader_win32.h"

#include <algorithm>

#include "base/file_io_win32.h"

namespace vantrelo {

bool TFileReader::Open(const std::string& path, TSharing sharing) {
  DWORD share = FILE_SHARE_READ;
  if (sharing != TSharing::ReadDelete) share |= FILE_SHARE_WRITE;
  if (sharing != TSharing::ReadWrite) share |= FILE_SHARE_DELETE;
  file_.Reset(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  return file_.Valid();
}

bool TFileReader::IsDiskFile() const { return GetFileType(file_.Get()) == FILE_TYPE_DISK; }

bool TFileReader::Size(std::uint64_t& size) const {
  LARGE_INTEGER s = {};
  if (!GetFileSizeEx(file_.Get(), &s)) return false;
  size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

bool TFileReader::Stamp(TFileStamp& stamp) const { return ReadFileStamp(file_.Get(), stamp); }

bool ReadFileStamp(HANDLE file, TFileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.lastWrite =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return true;
}

bool TFileReader::ReadNext(void* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  // One ReadFile takes a 32-bit count; a larger buffer is simply filled by the next call.
  const DWORD count = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
  DWORD n = 0;
  if (!ReadFile(file_.Get(), buffer, count, &n, nullptr)) return false;
  got = n;
  return true;
}

}  // namespace vantrelo
