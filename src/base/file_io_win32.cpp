#include <windows.h>

#include <aclapi.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "base/file_io_win32.h"
#include "base/file_reader_win32.h"
#include "base/handles_win32.h"
#include "base/paths.h"
#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {
namespace {
// FileRenameInfoEx; MinGW's header names it only for a later _WIN32_WINNT than ours.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

constexpr ULONGLONG kTransientBudgetMs = 2000;

// Reads of a file that changes under them: with the pauses between them, about two seconds.
constexpr int kReadAttempts = 14;

}  // namespace

bool IsMissingFileError(unsigned long error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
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

TStatus RetryTransient(const std::function<TStatus()>& attempt) {
  const ULONGLONG start = GetTickCount64();
  DWORD pause = 10;
  for (;;) {
    TStatus outcome = attempt();
    if (outcome || !IsTransientFileError(outcome.Error().code) || GetTickCount64() - start >= kTransientBudgetMs)
      return outcome;
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 200);
  }
}

namespace {

// The final path of an open file or folder (links resolved); empty when it cannot be had.
std::wstring FinalPath(HANDLE h) {
  DWORD size = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  size = GetFinalPathNameByHandleW(h, path.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0 || size >= path.size()) return {};
  path.resize(size);
  return path;
}

// Opens a file or folder for no access at all: no sharing mode of another holder refuses it.
TFileHandle OpenForQuery(const std::wstring& path, DWORD flags = 0) {
  return TFileHandle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// The full path of `api` with its folder resolved (links followed): where a file of that name is
// or would be. Empty when the folder cannot be resolved.
std::wstring InResolvedFolder(const std::wstring& api) {
  const std::wstring absolute = FullPath(api);
  const size_t cut = absolute.find_last_of(L"\\/");
  if (absolute.empty() || cut == std::wstring::npos) return {};
  TFileHandle folder = OpenForQuery(absolute.substr(0, cut + 1));
  const std::wstring resolved = folder ? FinalPath(folder.Get()) : std::wstring();
  if (resolved.empty()) return {};
  return resolved + (resolved.ends_with(L'\\') ? L"" : L"\\") + absolute.substr(cut + 1);
}

// Whether the folder holds an entry of that name that cannot be opened: Windows lists a link
// whose target is missing as the link itself; Wine skips it in listings but answers a search for
// that very name otherwise than for a name that is not there.
bool SomethingNamed(const std::wstring& api) {
  WIN32_FIND_DATAW fd;
  TFindHandle find(FindFirstFileW(api.c_str(), &fd));
  if (find) return true;
  const DWORD error = GetLastError();
  return !IsMissingFileError(error) && error != ERROR_ACCESS_DENIED;
}

// The layout of REPARSE_DATA_BUFFER for symbolic links and junctions (the header that holds it
// belongs to the driver kit): the tag, then four offsets and lengths into the path buffer, which
// for a symbolic link follows a flags field.
struct TReparseHeader {
  ULONG tag;
  USHORT dataLength;
  USHORT reserved;
  USHORT substituteOffset;
  USHORT substituteLength;
  USHORT printOffset;
  USHORT printLength;
};

// A link's target as written in it: its print name, else its substitute name; empty when the
// system does not tell (Wine does not for Unix symbolic links).
std::string LinkText(const std::wstring& api) {
  TFileHandle link(CreateFileW(api.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!link) return {};
  alignas(ULONG) unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD got = 0;
  if (!DeviceIoControl(link.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got, nullptr) ||
      got < sizeof(TReparseHeader))
    return {};
  TReparseHeader header;
  std::memcpy(&header, buffer, sizeof header);
  size_t names = sizeof header;
  if (header.tag == IO_REPARSE_TAG_SYMLINK)
    names += sizeof(ULONG);
  else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT)
    return {};
  auto name = [&](USHORT offset, USHORT length) {
    if (length == 0 || names + offset + length > got) return std::wstring();
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer + names + offset, text.size() * sizeof(wchar_t));
    return text;
  };
  std::wstring text = name(header.printOffset, header.printLength);
  if (text.empty()) {
    text = name(header.substituteOffset, header.substituteLength);
    if (text.starts_with(L"\\??\\UNC\\"))
      text = L"\\" + text.substr(7);
    else if (text.starts_with(L"\\??\\"))
      text = text.substr(4);
  }
  return DisplayPath(text);
}

}  // namespace

bool IsPlainFileAt(void* handle, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION file;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &file) ||
      (file.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return false;
  const std::wstring final = FinalPath(handle), own = InResolvedFolder(path);
  return !final.empty() && !own.empty() && SamePath(final, own);
}

TNameInfo InspectName(const std::string& path) {
  TNameInfo info;
  const std::wstring api = ApiPath(path);
  const DWORD attrs = GetFileAttributesW(api.c_str());
  const DWORD attrsError = attrs == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
  const bool reparse = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);

  if (attrs == INVALID_FILE_ATTRIBUTES && IsMissingFileError(attrsError)) {
    if (SomethingNamed(api)) {
      info.kind = TNameKind::LinkToNowhere;
      info.link = true;
      info.linkTarget = LinkText(api);
      return info;
    }
    const std::wstring resolved = InResolvedFolder(api);
    info.path = resolved.empty() ? path : Narrow(resolved);
    return info;
  }
  TFileHandle h = OpenForQuery(api);
  if (!h) {
    const DWORD error = attrs == INVALID_FILE_ATTRIBUTES ? attrsError : GetLastError();
    if (error == ERROR_CANT_RESOLVE_FILENAME) {
      info.kind = TNameKind::LinkLoop;
    } else if (reparse && IsMissingFileError(error)) {
      info.kind = TNameKind::LinkToNowhere;
    } else {
      info.kind = TNameKind::Unknown;
      info.error = error;
      return info;
    }
    info.link = true;
    info.linkTarget = LinkText(api);
    return info;
  }
  const std::wstring final = FinalPath(h.Get());
  const std::wstring own = InResolvedFolder(api);
  info.path = final.empty() ? path : Narrow(final);
  info.link = reparse || (!final.empty() && !own.empty() && !SamePath(final, own));
  if (info.link) {
    info.linkTarget = LinkText(api);
    if (info.linkTarget.empty() && !final.empty()) info.linkTarget = DisplayPath(final);
  }
  BY_HANDLE_FILE_INFORMATION file;
  if (GetFileType(h.Get()) != FILE_TYPE_DISK)
    info.kind = TNameKind::Device;
  else if (GetFileInformationByHandle(h.Get(), &file) && (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    info.kind = TNameKind::Folder;
  else
    info.kind = TNameKind::File;
  return info;
}

TWholeRead ReadWholeFile(const std::string& path, std::string& bytes, std::uint64_t maxSize,
                         const TFileStamp* earlier) {
  TWholeRead out;
  auto failed = [&](TReadFault fault, DWORD error = 0) {
    bytes.clear();
    out.result = TReadResult::Failed;
    out.fault = fault;
    out.error = error;
    return out;
  };
  bytes.clear();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ApiPath(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    if (IsMissingFileError(error)) return out;
    return failed(TReadFault::Other, error);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return out;
  // Its size a moment ago: a file found shorter is being saved in place.
  std::uint64_t before = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (earlier && earlier->size > before) before = earlier->size;

  std::optional<TFileStamp> doubted;  // the last whole read that was empty or shorter
  DWORD pause = 5;
  for (int attempt = 1;; ++attempt) {
    TFileReader file;
    TStatus open = RetryTransient([&] { return file.Open(path, TFileReader::TSharing::ReadDelete); });
    // A program that keeps the file open for writing (and lets others read it): read beside it.
    if (!open && (open.Error().code == ERROR_SHARING_VIOLATION || open.Error().code == ERROR_LOCK_VIOLATION))
      open = file.Open(path, TFileReader::TSharing::ReadWriteDelete);
    if (!open) {
      const DWORD error = open.Error().code;
      if (IsMissingFileError(error)) {
        bytes.clear();
        return out;
      }
      const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
      return failed(held ? TReadFault::Held : TReadFault::Other, error);
    }
    if (!file.IsDiskFile()) return failed(TReadFault::NotAFile);

    const TResult<TFileStamp> stamped = file.Stamp();
    if (!stamped) return failed(TReadFault::Other, stamped.Error().code);
    const TFileStamp first = stamped.Value();
    if (first.size > maxSize || first.size >= bytes.max_size()) return failed(TReadFault::TooLarge);
    try {
      bytes.resize(static_cast<size_t>(first.size));
    } catch (const std::bad_alloc&) {
      return failed(TReadFault::TooLarge);
    }
    size_t total = 0;
    TResult<std::size_t> got = std::size_t{0};
    while (total < bytes.size()) {
      got = file.ReadNext(bytes.data() + total, bytes.size() - total);
      if (!got || got.Value() == 0) break;
      total += got.Value();
    }
    if (!got && !IsTransientFileError(got.Error().code)) return failed(TReadFault::Other, got.Error().code);
    char more = 0;
    auto atTheEnd = [&] {
      const TResult<std::size_t> extra = file.ReadNext(&more, 1);
      return extra && extra.Value() == 0;
    };
    auto unchanged = [&] {
      const TResult<TFileStamp> last = file.Stamp();
      return last && last.Value() == first;
    };
    const bool whole = got && total == bytes.size() && atTheEnd() && unchanged();
    if (whole) {
      const bool doubtful = first.size == 0 || first.size < before;
      if (!doubtful || (doubted && *doubted == first)) {
        out.result = TReadResult::Ok;
        out.stamp = first;
        return out;
      }
      doubted = first;
      // Agreeing reads must lie far enough apart for an editor between emptying and writing.
      pause = std::max<DWORD>(pause, 50);
    } else {
      doubted.reset();
    }
    if (first.size > before) before = first.size;
    if (attempt >= kReadAttempts) return failed(TReadFault::KeptChanging);
    file.Close();
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 200);
  }
}

bool IsExistsError(unsigned long error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

bool HeldIsStillAt(HANDLE held, const std::wstring& path) {
  FILE_STANDARD_INFO standard = {};
  if (!GetFileInformationByHandleEx(held, FileStandardInfo, &standard, sizeof standard) || standard.DeletePending ||
      standard.NumberOfLinks == 0)
    return false;
  BY_HANDLE_FILE_INFORMATION ours, named;
  TFileHandle now(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return now && GetFileInformationByHandle(held, &ours) && GetFileInformationByHandle(now.Get(), &named) &&
         ours.dwVolumeSerialNumber == named.dwVolumeSerialNumber && ours.nFileIndexHigh == named.nFileIndexHigh &&
         ours.nFileIndexLow == named.nFileIndexLow;
}

TDaclCarry DaclToCarry(PSECURITY_DESCRIPTOR descriptor) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!descriptor || !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
    return TDaclCarry::None;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED))
    return TDaclCarry::Protected;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (GetAce(dacl, i, &ace) && !(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE))
      return TDaclCarry::Unprotected;
  }
  return TDaclCarry::None;
}

void CarryExplicitPermissions(HANDLE from, HANDLE to) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return;
  // The inherited entries of the DACL set here are computed again from the folder.
  switch (DaclToCarry(descriptor)) {
    case TDaclCarry::None:
      break;
    case TDaclCarry::Unprotected:
      SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, dacl, nullptr);
      break;
    case TDaclCarry::Protected:
      SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, dacl, nullptr);
      break;
  }
  LocalFree(descriptor);
}

TStatus RenameByHandle(HANDLE h, const std::wstring& target, unsigned long flags) {
  const bool superseding = flags & FILE_RENAME_FLAG_POSIX_SEMANTICS;
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // The flags share their place with ReplaceIfExists, whose TRUE is the same first byte.
  std::memcpy(info, &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  if (!SetFileInformationByHandle(h, superseding ? kFileRenameInfoEx : FileRenameInfo, info,
                                  static_cast<DWORD>(buffer.size())))
    return LastSystemError();
  return {};
}

TStatus WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return LastSystemError();
    if (written == 0) return SystemError(ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace vantrelo
