#include "watch/claim_win32.h"

#include <windows.h>

#include <vector>

#include "base/file_io_win32.h"
#include "base/system_error.h"
#include "printing/print_pump.h"
#include "watch/file_choice.h"

#ifndef FILE_ATTRIBUTE_RECALL_ON_OPEN
#define FILE_ATTRIBUTE_RECALL_ON_OPEN 0x00040000
#endif
#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS 0x00400000
#endif

namespace vantrelo {
namespace {

// A name that another watcher takes between our look and our move is looked for again; so many
// in a row mean something else is wrong.
constexpr int kNameAttempts = 100;

// The claim itself: a byte of the file locked by the claimer from before the move until the file
// has been put aside. Far beyond any file's end, so that no read of the file meets it, and not at
// the very end of the range, which some file servers do not lock.
constexpr DWORD kClaimLockHigh = 0x40000000;  // 2^62

// A file whose data is elsewhere until it is read: a cloud placeholder, or a file that storage
// management moved away.
constexpr DWORD kNotHereAttributes =
    FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS | FILE_ATTRIBUTE_RECALL_ON_OPEN | FILE_ATTRIBUTE_OFFLINE;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TStatus MakeFolder(const std::string& folder) {
  if (CreateDirectoryW(ApiPath(folder).c_str(), nullptr)) return {};
  const TError error = LastSystemError();
  if (!IsExistsError(error.code)) return TError{"Could not make the folder " + folder + ": " + error.text, error.code};
  if (IsFolder(folder)) return {};
  return TError{folder + " is a file, not a folder.", error.code};
}

// Moves the file at `from` to `to`, replacing nothing: a name taken meanwhile fails the move, and
// the caller looks again.
TStatus Move(const std::string& from, const std::string& to) {
  if (MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), 0)) return {};
  return LastSystemError();
}

// Whether the file at `path` is the one `held` describes (the same file: a move within one
// folder's subfolders stays on its volume).
bool IsHeldFile(const TFileFacts& held, const std::string& path, TFolderSystem& system) {
  TFileHandle other(CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!other) return true;  // cannot tell: it was ours to move
  const TResult<TFileFacts> facts = system.Describe(other.Get());
  return !facts || facts.Value().index == held.index;
}

// An access refusal (ERROR_ACCESS_DENIED) stands for a sharing conflict only sometimes; a
// permission and a file whose delete is pending give it too. The same access with every sharing
// allowed tells them apart: a conflict with another holder's sharing fails for sharing; a
// permission refuses again. `opened`: the refusal came from our own open, whose sharing is narrow
// (an open that succeeds with every sharing allowed met a writer); else from the move, which a
// file that can be opened for deleting refuses only for the folders' permissions.
TResult<TClaim> AccessRefused(const std::string& path, DWORD access, bool opened, const TError& error,
                              TFolderSystem& system, const std::string& what) {
  TFileHandle probe(system.Open(path, access, kShareAll));
  const DWORD again = probe ? 0 : GetLastError();
  if (probe && opened) return TClaim::Busy;
  if (!probe && (again == ERROR_SHARING_VIOLATION || again == ERROR_LOCK_VIOLATION)) return TClaim::Busy;
  if (!probe && IsMissingFileError(again)) return TClaim::Gone;
  if (!probe && again == ERROR_DELETE_PENDING) return TClaim::Gone;
  return TError{"Windows refuses " + what + " (a permission of the file or the folder): " + error.text, error.code};
}

// Reads the whole of a file whose data is elsewhere, so that it is here before a printer is
// contacted for it.
TStatus Fetch(HANDLE file, std::uint64_t size, TFolderSystem& system) {
  std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, kPrintPieceSize)));
  for (std::uint64_t at = 0; at < size;) {
    const TResult<std::size_t> got = system.ReadAt(file, at, piece.data(), piece.size());
    if (!got) return TError{"it is stored online only and could not be fetched: " + got.Error().text, got.Error().code};
    if (got.Value() == 0) break;
    at += got.Value();
  }
  return {};
}

}  // namespace

TWatchFolders::TWatchFolders(const std::string& fullFolder)
    : folder(fullFolder),
      printing(JoinPath(fullFolder, kPrintingFolder)),
      printed(JoinPath(fullFolder, kPrintedFolder)),
      failed(JoinPath(fullFolder, kFailedFolder)) {}

std::string FolderInTheWay(const TWatchFolders& folders) {
  for (const std::string* folder : {&folders.printing, &folders.printed, &folders.failed})
    if (FileExists(*folder)) return *folder;
  return {};
}

TResult<std::string> MoveToFreeName(const TFreePlace& place, const std::function<TStatus(const std::string&)>& move,
                                    const std::function<bool()>& stillThere) {
  auto taken = [&](const std::string& n) {
    return PathTaken(JoinPath(place.folder, n)) || (place.alsoTaken && place.alsoTaken(n));
  };
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (const TStatus made = MakeFolder(place.folder); !made) return made.Error();
    const std::string given = FreeName(place.name, taken, place.maxUnits);
    const TStatus moved = move(JoinPath(place.folder, given));
    if (moved) return given;
    const unsigned long error = moved.Error().code;
    if (IsExistsError(error)) continue;
    if (IsMissingFileError(error) && stillThere()) continue;  // the folder was removed meanwhile
    return moved.Error();
  }
  return TError{"No free name for it in " + place.folder + "."};
}

TStatus MoveClaimed(const TClaimedFile& file, const std::string& target) {
  return RetryTransient([&] {
    return file.moveByHandle ? RenameByHandle(file.hold.Get(), ApiPath(target), 0) : Move(file.path, target);
  });
}

TResult<TClaim> ClaimFile(const TWatchFolders& folders, const std::string& name, TClaimedFile& file,
                          TFolderSystem& system) {
  const std::string source = JoinPath(folders.folder, name);
  // Reading shared, writing refused: this fails while a writer still has the file open, and
  // keeps any writer out from now on. Deleting shared: the file may be moved while held.
  TFileHandle hold(system.Open(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE));
  if (!hold) {
    const TError error = LastSystemError();
    if (IsMissingFileError(error.code)) return TClaim::Gone;
    if (error.code == ERROR_ACCESS_DENIED)
      return AccessRefused(source, GENERIC_READ, true, error, system, "to let it be read");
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
  const TResult<TFileFacts> held = system.Describe(hold.Get());
  if (!held) return held.Error();
  const TFileFacts& info = held.Value();
  if (info.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return TClaim::Gone;
  if (info.attributes & kNotHereAttributes) {
    if (const TStatus fetched = Fetch(hold.Get(), info.size, system); !fetched) return fetched.Error();
  }
  const TResult<std::string> given = MoveToFreeName(
      {folders.printing, name, {}}, [&](const std::string& target) { return Move(source, target); },
      [&] { return PathTaken(source); });
  if (!given) {
    const TError& error = given.Error();
    if (IsMissingFileError(error.code)) return TClaim::Gone;  // another watcher took it
    if (error.code == ERROR_ACCESS_DENIED)
      return AccessRefused(source, DELETE, false, error, system, "to move it into " + folders.printing);
    if (IsTransientFileError(error.code)) return TClaim::Busy;  // held by a program that shares no deleting
    return error;
  }
  const std::string target = JoinPath(folders.printing, given.Value());
  if (!IsHeldFile(info, target, system)) {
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
  file.moveByHandle = false;
  file.recorded = false;
  return TClaim::Taken;
}

TResult<std::string> PutBack(const TWatchFolders& folders, TClaimedFile& file) {
  const TResult<std::string> given = MoveToFreeName(
      {folders.folder, file.name, {}}, [&](const std::string& target) { return MoveClaimed(file, target); },
      [&] { return PathTaken(file.path); });
  if (!given) return given;
  file.path = JoinPath(folders.folder, given.Value());
  file.hold.Reset();
  return given;
}

}  // namespace vantrelo
