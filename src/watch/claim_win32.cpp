#include "watch/claim_win32.h"

#include <windows.h>

#include <vector>

#include "base/file_io_win32.h"
#include "base/result.h"
#include "base/system_error.h"
#include "base/text_win32.h"
#include "watch/folder_files_win32.h"
#include "watch/free_name.h"

namespace vantrelo {
namespace {

// A name that another watcher takes between our look and our move is looked for again; so many
// in a row mean something else is wrong.
constexpr int kNameAttempts = 100;

// The claim itself: a byte of the file locked by the claimer from before the move until the file
// has been put aside. Far beyond any file's end, so that no read of the file meets it, and not at
// the very end of the range, which some file servers do not lock.
constexpr DWORD kClaimLockHigh = 0x40000000;  // 2^62

TStatus MakeFolder(const std::string& folder) {
  if (CreateDirectoryW(ApiPath(folder).c_str(), nullptr)) return {};
  const TError error = LastSystemError();
  if (IsExistsError(error.code) && IsFolder(folder)) return {};
  return TError{"Could not make the folder " + folder + ": " + error.text, error.code};
}

// Moves the file at `from` to `to`, replacing nothing: a name taken meanwhile fails the move, and
// the caller looks again.
TStatus Move(const std::string& from, const std::string& to) {
  if (MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), 0)) return {};
  return LastSystemError();
}

// Where a file goes: `folder` (made when missing) under `name`, or, when that is taken, a free
// numbered name (FreeName); `alsoTaken` counts more names as taken (a note beside the file).
struct TFreePlace {
  const std::string& folder;
  const std::string& name;
  std::function<bool(const std::string&)> alsoTaken;
};

// The one move to a free name of every file the hot folder takes or puts aside: `move` moves the
// file to a full path, replacing nothing; `stillThere` tells whether the file is still where it
// was. A name taken between the look and the move, and a folder removed meanwhile, are looked at
// again. Gives the name the file got.
TResult<std::string> MoveToFreeName(const TFreePlace& place, const std::function<TStatus(const std::string&)>& move,
                                    const std::function<bool()>& stillThere) {
  auto taken = [&](const std::string& n) {
    return PathTaken(JoinPath(place.folder, n)) || (place.alsoTaken && place.alsoTaken(n));
  };
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (const TStatus made = MakeFolder(place.folder); !made) return made.Error();
    const std::string given = FreeName(place.name, taken);
    const TStatus moved = move(JoinPath(place.folder, given));
    if (moved) return given;
    const unsigned long error = moved.Error().code;
    if (IsExistsError(error)) continue;
    if (IsMissingFileError(error) && stillThere()) continue;  // the folder was removed meanwhile
    return moved.Error();
  }
  return TError{"No free name for it in " + place.folder + "."};
}

// Whether the file at `path` is the one `held` describes (the same file on the same volume).
bool IsHeldFile(const BY_HANDLE_FILE_INFORMATION& held, const std::string& path) {
  TFileHandle other(CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_DELETE | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!other || !GetFileInformationByHandle(other.Get(), &info)) return true;  // cannot tell: it was ours to move
  return info.dwVolumeSerialNumber == held.dwVolumeSerialNumber && info.nFileIndexHigh == held.nFileIndexHigh &&
         info.nFileIndexLow == held.nFileIndexLow;
}

// Writes the text file beside a file in Failed\ (a new file; a name taken meanwhile gets a number).
void WriteMessage(const std::string& folder, const std::string& name, const std::string& message) {
  const std::string text = message + "\r\n";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string given = FreeName(name, [&](const std::string& n) { return PathTaken(JoinPath(folder, n)); });
    TFileHandle file(CreateFileW(ApiPath(JoinPath(folder, given)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      if (IsExistsError(GetLastError())) continue;
      return;  // the console line has said it all the same
    }
    if (!WriteAll(file.Get(), text)) {
      // A disk that is full: no note cut short is left beside the file.
      file.Reset();
      DeleteFileW(ApiPath(JoinPath(folder, given)).c_str());
    }
    return;
  }
}

}  // namespace

TWatchFolders::TWatchFolders(const std::string& fullFolder)
    : folder(fullFolder),
      printing(JoinPath(fullFolder, "Printing")),
      printed(JoinPath(fullFolder, "Printed")),
      failed(JoinPath(fullFolder, "Failed")) {}

TResult<TClaim> ClaimFile(const TWatchFolders& folders, const std::string& name, TClaimedFile& file) {
  const std::string source = JoinPath(folders.folder, name);
  // Reading shared, writing refused: this fails while a writer still has the file open, and
  // keeps any writer out from now on. Deleting shared: the file may be moved while held.
  TFileHandle hold(CreateFileW(ApiPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hold) {
    const TError error = LastSystemError();
    if (IsMissingFileError(error.code)) return TClaim::Gone;
    if (IsTransientFileError(error.code)) return TClaim::Busy;
    return error;
  }
  // Two watchers may both hold the file; a move cannot tell them apart (the second one's move of
  // a file the first has just moved is a rename to its own name, which succeeds). The lock can:
  // only one holder gets it, and it keeps it until the file has left Printing\.
  OVERLAPPED lockAt{};
  lockAt.OffsetHigh = kClaimLockHigh;
  if (!LockFileEx(hold.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &lockAt)) {
    const TError error = LastSystemError();
    if (error.code == ERROR_LOCK_VIOLATION || IsTransientFileError(error.code)) return TClaim::Busy;  // another watcher
    return error;
  }
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(hold.Get(), &held)) return LastSystemError();
  if (held.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    return TClaim::Gone;
  const TResult<std::string> given = MoveToFreeName(
      {folders.printing, name, {}}, [&](const std::string& target) { return Move(source, target); },
      [&] { return PathTaken(source); });
  if (!given) {
    const unsigned long error = given.Error().code;
    if (IsMissingFileError(error)) return TClaim::Gone;  // another watcher took it
    if (IsTransientFileError(error)) return TClaim::Busy;  // held by a program that shares no deleting
    return given.Error();
  }
  const std::string target = JoinPath(folders.printing, given.Value());
  if (!IsHeldFile(held, target)) {
    // The file held was taken by another watcher and a new one of the same name came: that one
    // goes back, to be claimed (held first) like any other.
    (void)MoveToFreeName(
        {folders.folder, name, {}}, [&](const std::string& back) { return Move(target, back); },
        [&] { return PathTaken(target); });
    return TClaim::Busy;
  }
  file.name = name;
  file.path = target;
  file.hold = std::move(hold);
  return TClaim::Taken;
}

TResult<std::string> PutAside(const TWatchFolders& folders, TClaimedFile& file, bool failed,
                              const std::string& message) {
  const std::string& folder = failed ? folders.failed : folders.printed;
  auto note = [&](const std::string& n) { return failed && PathTaken(JoinPath(folder, n + ".txt")); };
  const TResult<std::string> given = MoveToFreeName(
      {folder, file.name, note},
      // A virus scanner or an indexer may hold the new file for a moment.
      [&](const std::string& target) { return RetryTransient([&] { return Move(file.path, target); }); },
      [&] { return PathTaken(file.path); });
  if (!given) return given;
  file.path = JoinPath(folder, given.Value());
  if (failed) WriteMessage(folder, given.Value() + ".txt", message);
  file.hold.Reset();
  return given;
}

TResult<std::string> PutBack(const TWatchFolders& folders, TClaimedFile& file) {
  const TResult<std::string> given = MoveToFreeName(
      {folders.folder, file.name, {}},
      [&](const std::string& target) { return RetryTransient([&] { return Move(file.path, target); }); },
      [&] { return PathTaken(file.path); });
  if (!given) return given;
  file.path = JoinPath(folders.folder, given.Value());
  file.hold.Reset();
  return given;
}

void RecoverInterrupted(const TWatchFolders& folders, const std::string& message,
                        const std::function<void(const std::string& name, const TResult<std::string>& given)>& report) {
  if (!IsFolder(folders.printing)) return;
  const TResult<std::vector<TFolderEntry>> entries = ListFolder(folders.printing);
  if (!entries) return;
  for (const TFolderEntry& entry : entries.Value()) {
    if (entry.folder) continue;
    // Shared with nobody: this fails while the watcher that prints the file holds it.
    TFileHandle file(CreateFileW(ApiPath(JoinPath(folders.printing, entry.name)).c_str(), GENERIC_READ | DELETE, 0,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) continue;
    const TResult<std::string> given = MoveToFreeName(
        {folders.failed, entry.name,
         [&](const std::string& n) { return PathTaken(JoinPath(folders.failed, n + ".txt")); }},
        [&](const std::string& target) { return RenameByHandle(file.Get(), ApiPath(target), 0); },
        [] { return true; });
    if (given) WriteMessage(folders.failed, given.Value() + ".txt", message);
    report(entry.name, given);
  }
}

}  // namespace vantrelo
