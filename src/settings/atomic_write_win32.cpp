#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/file_io_win32.h"
#include "base/file_reader_win32.h"
#include "base/handles_win32.h"
#include "base/names_win32.h"
#include "base/system_error.h"
#include "base/text_win32.h"
#include "settings/atomic_write_win32.h"

namespace vantrelo {
namespace {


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
  auto same = [](std::wstring_view a, std::wstring_view b) { return SameTextIgnoreCase(Narrow(a), Narrow(b)); };
  if (!same(name.substr(0, base.size()), base) || name[base.size()] != L'.') return false;
  for (wchar_t c : name.substr(base.size() + 1, 16))
    if (!std::wcschr(kHex, c) || c == 0) return false;
  return same(name.substr(base.size() + 17), suffix);
}

struct TSibling {
  std::wstring path;
  FILETIME written;
};

// The files "<path>.<16 hex digits><suffix>" beside `path`, as the folder lists them (links to
// files may look like files here; OpenOurs tells them apart).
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
    if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        IsOurSibling(fd.cFileName, base, suffix))
      found.push_back({folder + fd.cFileName, fd.ftLastWriteTime});
  } while (FindNextFileW(find.Get(), &fd));
  return found;
}

// Opens a sibling of ours for `access` (with DELETE, to delete or rename it by its handle), but
// only when it is a regular file of that very name: never a link, whose target is someone
// else's. Invalid with `error` 0 when it is not ours, with the system's error when it could not
// be opened.
TFileHandle OpenOurs(const std::wstring& path, DWORD access, DWORD& error) {
  error = 0;
  TFileHandle h(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) {
    error = GetLastError();
    if (IsMissingFileError(error)) error = 0;
    return h;
  }
  if (!IsPlainFileAt(h.Get(), path)) h.Reset();
  return h;
}


}  // namespace

std::string ResolveWriteTarget(const std::string& path) {
  const TNameInfo name = InspectName(path);
  return name.path.empty() ? path : name.path;
}

TSwapResult SwapFileContents(const std::string& target, std::string_view bytes,
                             const std::optional<TFileStamp>& expected, bool posixRename) {
  const std::wstring targetPath = ApiPath(target);
  DWORD attrs = GetFileAttributesW(targetPath.c_str());
  const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  if (!exists && !IsMissingFileError(GetLastError())) return TSwapResult::Failed;
  // A read-only file stays as it is, even where a rename could replace it.
  if (exists && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return TSwapResult::NotWritable;
  if (exists != expected.has_value()) return TSwapResult::Changed;

  // The new file starts with the old one's attributes, which a rename alone would lose.
  const DWORD keptAttrs = exists ? attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                                 : 0;
  std::wstring tempPath;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
    tempPath = UniqueName(target, L".tmp");
    // Not shared: until it is renamed, no one else can delete or change it.
    raw = CreateFileW(tempPath.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                      keptAttrs ? keptAttrs : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE && !IsExistsError(GetLastError())) return TSwapResult::NotWritable;
  }
  if (raw == INVALID_HANDLE_VALUE) return TSwapResult::NotWritable;
  TTempFile temp(tempPath);
  TFileHandle file(raw);
  if (!WriteAll(file.Get(), bytes) || !FlushFileBuffers(file.Get())) return TSwapResult::NotWritable;

  TSwapResult result = TSwapResult::Done;
  bool superseding = posixRename;
  auto changed = [&result] {
    result = TSwapResult::Changed;
    return TStatus{};
  };
  const TStatus swapped = RetryTransient([&]() -> TStatus {
    if (!expected) {
      // No file was there: none that appeared meanwhile is replaced.
      const TStatus renamed = RenameByHandle(file.Get(), targetPath, 0);
      if (renamed || !IsExistsError(renamed.Error().code)) return renamed;
      return changed();
    }
    // Held without write sharing while it is checked: no one can save it in place meanwhile.
    TFileHandle held(CreateFileW(targetPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (!held) {
      const TError error = LastSystemError();
      if (!IsMissingFileError(error.code)) return error;
      return changed();
    }
    const TResult<TFileStamp> now = ReadFileStamp(held.Get());
    if (!now) return now.Error();
    if (now.Value() != *expected) return changed();
    // The file held may no longer be the file of that name: deleted (the name freed at once), or
    // renamed away with another file put there. Then the change is made again on what is there.
    if (!HeldIsStillAt(held.Get(), targetPath)) return changed();
    // Its explicit permissions go to its replacement, as ReplaceFile keeps them.
    CarryExplicitPermissions(held.Get(), file.Get());
    if (superseding) {
      const TStatus renamed =
          RenameByHandle(file.Get(), targetPath, FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS);
      if (renamed || IsTransientFileError(renamed.Error().code)) return renamed;
      superseding = false;  // not on this system or volume
    }
    // The classic rename refuses a target that is open anywhere, ours included. Once it is let
    // go, its size and time are looked at once more by name, the quickest look there is, right
    // before the rename: that leaves the least time for a save to slip in unseen.
    held.Reset();
    WIN32_FILE_ATTRIBUTE_DATA last;
    if (!GetFileAttributesExW(targetPath.c_str(), GetFileExInfoStandard, &last)) {
      const TError error = LastSystemError();
      if (!IsMissingFileError(error.code)) return error;
      return changed();
    }
    const std::uint64_t lastSize = (static_cast<std::uint64_t>(last.nFileSizeHigh) << 32) | last.nFileSizeLow;
    const std::uint64_t lastWrite =
        (static_cast<std::uint64_t>(last.ftLastWriteTime.dwHighDateTime) << 32) | last.ftLastWriteTime.dwLowDateTime;
    if (lastSize != expected->size || lastWrite != expected->lastWrite) return changed();
    return RenameByHandle(file.Get(), targetPath, FILE_RENAME_FLAG_REPLACE_IF_EXISTS);
  });
  if (!swapped) return IsTransientFileError(swapped.Error().code) ? TSwapResult::Held : TSwapResult::Failed;
  if (result == TSwapResult::Done) temp.Keep();
  return result;
}

void RemoveStaleTemporaries(const std::string& target) {
  for (const TSibling& s : Siblings(target, L".tmp")) {
    DWORD error = 0;
    TFileHandle h = OpenOurs(s.path, DELETE, error);
    if (!h) continue;
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(h.Get(), FileDispositionInfo, &dispose, sizeof dispose);
  }
}

bool HasLeftBackup(const std::string& path) { return !Siblings(path, L".bak").empty(); }

TRestoreResult RestoreLeftBackup(const std::string& path) {
  const std::wstring target = ApiPath(path);
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES || !IsMissingFileError(GetLastError()))
    return TRestoreResult::NothingLeft;
  std::vector<TSibling> backups = Siblings(path, L".bak");
  std::sort(backups.begin(), backups.end(),
            [](const TSibling& a, const TSibling& b) { return CompareFileTime(&a.written, &b.written) > 0; });
  size_t taken = backups.size();
  for (size_t i = 0; i < backups.size() && taken == backups.size(); ++i) {
    bool ours = true, appeared = false;
    const TStatus done = RetryTransient([&]() -> TStatus {
      DWORD error = 0;
      TFileHandle h = OpenOurs(backups[i].path, DELETE, error);
      if (!h) {
        ours = error != 0;  // a link or a folder is passed over; one held is waited for
        if (ours) return SystemError(error);
        return {};
      }
      // Without replacing: should a file have appeared meanwhile, it is the newer one.
      const TStatus renamed = RenameByHandle(h.Get(), target, 0);
      if (renamed) return renamed;
      appeared = IsExistsError(renamed.Error().code);
      if (appeared) return {};
      return renamed;
    });
    if (!done) return TRestoreResult::Failed;
    if (appeared) return TRestoreResult::NothingLeft;
    if (ours) taken = i;
  }
  if (taken == backups.size()) return TRestoreResult::NothingLeft;
  // The older backups go aside with it: deleting the restored file later starts afresh.
  for (size_t i = taken + 1; i < backups.size(); ++i)
    (void)RetryTransient([&]() -> TStatus {  // one left as it is costs nothing but a later look
      DWORD error = 0;
      TFileHandle h = OpenOurs(backups[i].path, DELETE, error);
      if (!h) {
        if (error == 0) return {};
        return SystemError(error);
      }
      const TStatus renamed = RenameByHandle(h.Get(), backups[i].path + L".old", 0);
      if (renamed || IsExistsError(renamed.Error().code)) return {};
      return renamed;
    });
  return TRestoreResult::Restored;
}

}  // namespace vantrelo
