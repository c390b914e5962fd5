#include <windows.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "base/file_io_win32.h"
#include "base/handles_win32.h"
#include "base/text_win32.h"
#include "settings/atomic_write_win32.h"

#ifndef FILE_RENAME_FLAG_REPLACE_IF_EXISTS
#define FILE_RENAME_FLAG_REPLACE_IF_EXISTS 0x00000001
#endif
#ifndef FILE_RENAME_FLAG_POSIX_SEMANTICS
#define FILE_RENAME_FLAG_POSIX_SEMANTICS 0x00000002
#endif

namespace vantrelo {
namespace {

// FileRenameInfoEx; MinGW's header names it only for a later _WIN32_WINNT than ours.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// A temporary file of ours; deleted again unless it became the target.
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

const wchar_t kHex[] = L"0123456789abcdef";

// `path` + "." + 16 hex digits unique to this call + `suffix`, as an API path.
std::wstring UniqueName(const std::string& path, const wchar_t* suffix) {
  static std::atomic<unsigned> counter{0};
  unsigned long long mix = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                           (static_cast<unsigned long long>(++counter) << 20);
  std::wstring tag = L".";
  for (int shift = 60; shift >= 0; shift -= 4) tag += kHex[(mix >> shift) & 0xF];
  return ApiPath(path) + tag + suffix;
}

// Whether `name` is `base` + "." + 16 hex digits + `suffix` (file names compare without case).
bool IsOurSibling(std::wstring_view name, std::wstring_view base, std::wstring_view suffix) {
  if (name.size() != base.size() + 17 + suffix.size()) return false;
  auto same = [](std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
  };
  if (!same(name.substr(0, base.size()), base) || name[base.size()] != L'.') return false;
  for (wchar_t c : name.substr(base.size() + 1, 16))
    if (!std::wcschr(kHex, c) || c == 0) return false;
  return same(name.substr(base.size() + 17), suffix);
}

struct TSibling {
  std::wstring path;
  FILETIME written;
};

// The files "<path>.<16 hex digits><suffix>" beside `path`.
std::vector<TSibling> Siblings(const std::string& path, std::wstring_view suffix) {
  std::vector<TSibling> found;
  const std::wstring full = ApiPath(path);
  const size_t cut = full.find_last_of(L"\\/:");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : full.substr(0, cut + 1);
  const std::wstring base = cut == std::wstring::npos ? full : full.substr(cut + 1);
  if (base.empty()) return found;
  WIN32_FIND_DATAW fd;
  TFindHandle find(FindFirstFileW((folder + base + L".*" + std::wstring(suffix)).c_str(), &fd));
  if (!find) return found;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsOurSibling(fd.cFileName, base, suffix))
      found.push_back({folder + fd.cFileName, fd.ftLastWriteTime});
  } while (FindNextFileW(find.Get(), &fd));
  return found;
}

// The final path of an open file or folder; empty when it cannot be had.
std::wstring FinalPath(HANDLE h) {
  DWORD size = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  size = GetFinalPathNameByHandleW(h, path.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0 || size >= path.size()) return {};
  path.resize(size);
  return path;
}

std::wstring OpenAndResolve(const std::wstring& path) {
  // No access asked for: no sharing mode of another holder can refuse this open.
  TFileHandle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return h.Valid() ? FinalPath(h.Get()) : std::wstring();
}

// The superseding rename of Windows 10 1607 and later: it replaces the target in one step even
// while readers hold it open (with delete sharing, as ours do).
bool RenameByHandle(HANDLE h, const std::wstring& target) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  const DWORD flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  std::memcpy(info, &flags, sizeof flags);  // the flags share their place with ReplaceIfExists
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != FALSE;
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

std::string ResolveWriteTarget(const std::string& path) {
  const std::wstring full = ApiPath(path);
  std::wstring resolved = OpenAndResolve(full);
  if (resolved.empty()) {
    const std::wstring absolute = FullPath(full);
    if (absolute.empty()) return path;
    const size_t cut = absolute.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return Narrow(absolute);
    const std::wstring folder = OpenAndResolve(absolute.substr(0, cut + 1));
    if (folder.empty()) return Narrow(absolute);
    resolved = folder + (folder.ends_with(L'\\') ? L"" : L"\\") + absolute.substr(cut + 1);
  }
  return Narrow(resolved);
}

bool ReplaceFileContents(const std::string& target, std::string_view bytes, bool posixRename) {
  const std::wstring targetPath = ApiPath(target);
  DWORD attrs = GetFileAttributesW(targetPath.c_str());
  bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  if (!exists && !IsMissingFileError(GetLastError())) return false;
  // A read-only file stays as it is, even where a rename could replace it.
  if (exists && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return false;

  // The new file starts with the old one's attributes, which a rename alone would lose.
  const DWORD keptAttrs = exists ? attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                                 : 0;
  std::wstring tempPath;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
    tempPath = UniqueName(target, L".tmp");
    // Not shared: until it is renamed, no one else can delete or change it.
    raw = CreateFileW(tempPath.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                      keptAttrs ? keptAttrs : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
  }
  if (raw == INVALID_HANDLE_VALUE) return false;
  TTempFile temp(tempPath);
  TFileHandle h(raw);
  if (!WriteAll(h.Get(), bytes) || !FlushFileBuffers(h.Get())) return false;

  // The superseding rename where the system has it; else one MoveFileExW, a single rename too
  // (also under Wine). Either way the target is replaced, never removed first.
  if (posixRename && RenameByHandle(h.Get(), targetPath)) {
    temp.Keep();
    h.Reset();
    return true;
  }
  if (!h.Reset()) return false;
  if (!RetryTransient([&] {
        return MoveFileExW(temp.Path().c_str(), targetPath.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
      }))
    return false;
  temp.Keep();
  return true;
}

void RemoveStaleTemporaries(const std::string& target) {
  for (const TSibling& s : Siblings(target, L".tmp")) DeleteFileW(s.path.c_str());
}

bool HasLeftBackup(const std::string& path) { return !Siblings(path, L".bak").empty(); }

bool RestoreLeftBackup(const std::string& path) {
  const std::wstring target = ApiPath(path);
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES || !IsMissingFileError(GetLastError())) return false;
  std::vector<TSibling> backups = Siblings(path, L".bak");
  const TSibling* newest = nullptr;
  for (const TSibling& b : backups)
    if (!newest || CompareFileTime(&b.written, &newest->written) > 0) newest = &b;
  // Without replacing: should a file have appeared meanwhile, it is the newer one.
  return newest && MoveFileExW(newest->path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace vantrelo
