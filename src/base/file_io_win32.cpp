#include <windows.h>

#include <atomic>

#include "base/file_io_win32.h"
#include "base/text_win32.h"

namespace vantrelo {
namespace {

class THandle {
 public:
  explicit THandle(HANDLE h) : h_(h) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { Close(); }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  bool Close() {
    if (!Valid()) return true;
    bool ok = CloseHandle(h_) != FALSE;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// A file we created; deleted again unless kept.
class TTempFile {
 public:
  explicit TTempFile(std::wstring path) : path_(std::move(path)) {}
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  ~TTempFile() {
    if (!kept_) DeleteFileW(path_.c_str());
  }
  const std::wstring& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::wstring path_;
  bool kept_ = false;
};

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// `path` + "." + a name unique to this call + `suffix`, as an API path.
std::wstring UniqueName(const std::string& path, const char* suffix) {
  static std::atomic<unsigned> counter{0};
  char tag[40];
  unsigned long long mix = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                           (static_cast<unsigned long long>(++counter) << 20);
  static const char hex[] = "0123456789abcdef";
  int k = 0;
  tag[k++] = '.';
  for (int shift = 60; shift >= 0; shift -= 4) tag[k++] = hex[(mix >> shift) & 0xF];
  tag[k] = '\0';
  return ApiPath(path + tag + suffix);
}

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::wstring ApiPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return wide;
  full.resize(size);
  if (full.size() < MAX_PATH) return wide;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

TReadResult ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::wstring w = ApiPath(path);
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return IsMissing(GetLastError()) ? TReadResult::NoFile : TReadResult::Failed;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return TReadResult::NoFile;

  THandle h(CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.Valid()) return IsMissing(GetLastError()) ? TReadResult::NoFile : TReadResult::Failed;

  LARGE_INTEGER size{};
  if (GetFileSizeEx(h.Get(), &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) < bytes.max_size())
    bytes.reserve(static_cast<size_t>(size.QuadPart));
  char buf[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h.Get(), buf, sizeof buf, &got, nullptr)) return TReadResult::Failed;
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return TReadResult::Ok;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::wstring target = ApiPath(path);
  DWORD attrs = GetFileAttributesW(target.c_str());
  bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  if (!exists && !IsMissing(GetLastError())) return false;
  // A read-only file stays as it is, even where a rename could replace it.
  if (exists && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return false;

  // The new file starts with the old one's attributes, which a rename alone would lose.
  const DWORD keptAttrs = exists ? attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                                 : 0;
  std::wstring tempPath;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
    tempPath = UniqueName(path, ".tmp");
    raw = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      keptAttrs ? keptAttrs : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
  }
  if (raw == INVALID_HANDLE_VALUE) return false;
  TTempFile temp(tempPath);
  {
    THandle h(raw);
    if (!WriteAll(h.Get(), bytes) || !FlushFileBuffers(h.Get()) || !h.Close()) return false;
  }

  if (!exists) {
    if (!MoveFileExW(temp.Path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return false;
    temp.Keep();
    return true;
  }

  // With a backup name, a failed swap leaves the old file under its own name or the backup's,
  // never lost; the backup is dropped once the new file is in place.
  std::wstring backup = UniqueName(path, ".bak");
  if (ReplaceFileW(target.c_str(), temp.Path().c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                   nullptr)) {
    temp.Keep();
    DeleteFileW(backup.c_str());
    return true;
  }
  if (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // The old file went to the backup name: put it back. Should that fail, the backup stays,
    // as it then holds the only copy of the old settings.
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
      MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    else
      DeleteFileW(backup.c_str());
  }
  return false;
}

}  // namespace vantrelo
