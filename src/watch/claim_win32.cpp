#include "watch/claim_win32.h"

#include <windows.h>

#include <vector>

#include "base/file_io_win32.h"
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

bool MakeFolder(const std::string& folder, std::string& problem) {
  if (CreateDirectoryW(ApiPath(folder).c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  if (IsExistsError(error) && IsFolder(folder)) return true;
  problem = "Could not make the folder " + folder + ": " + SystemErrorText(error);
  return false;
}

bool Move(const std::string& from, const std::string& to) {
  // Replaces nothing: a name taken meanwhile fails the move, and the caller looks again.
  return MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), 0) != FALSE;
}

// Whether the file at `path` is the one `held` describes (the same file on the same volume).
bool IsHeldFile(const BY_HANDLE_FILE_INFORMATION& held, const std::string& path) {
  TFileHandle other(CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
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

TClaim ClaimFile(const TWatchFolders& folders, const std::string& name, TClaimedFile& file, std::string& problem) {
  const std::string source = JoinPath(folders.folder, name);
  // Reading shared, writing refused: this fails while a writer still has the file open, and
  // keeps any writer out from now on. Deleting shared: the file may be moved while held.
  TFileHandle hold(CreateFileW(ApiPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hold) {
    const DWORD error = GetLastError();
    if (IsMissingFileError(error)) return TClaim::Gone;
    if (IsTransientFileError(error)) return TClaim::Busy;
    problem = SystemErrorText(error);
    return TClaim::Problem;
  }
  // Two watchers may both hold the file; a move cannot tell them apart (the second one's move of
  // a file the first has just moved is a rename to its own name, which succeeds). The lock can:
  // only one holder gets it, and it keeps it until the file has left Printing\.
  OVERLAPPED lockAt{};
  lockAt.OffsetHigh = kClaimLockHigh;
  if (!LockFileEx(hold.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &lockAt)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || IsTransientFileError(error)) return TClaim::Busy;  // another watcher claims it
    problem = SystemErrorText(error);
    return TClaim::Problem;
  }
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(hold.Get(), &held)) {
    problem = SystemErrorText(GetLastError());
    return TClaim::Problem;
  }
  if (held.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    return TClaim::Gone;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!MakeFolder(folders.printing, problem)) return TClaim::Problem;
    const std::string target = JoinPath(
        folders.printing, FreeName(name, [&](const std::string& n) { return PathTaken(JoinPath(folders.printing, n)); }));
    if (Move(source, target)) {
      if (!IsHeldFile(held, target)) {
        // The file held was taken by another watcher and a new one of the same name came: that
        // one goes back, to be claimed (held first) like any other.
        if (!Move(target, source))
          Move(target, JoinPath(folders.folder, FreeName(name, [&](const std::string& n) {
                                  return PathTaken(JoinPath(folders.folder, n));
                                })));
        return TClaim::Busy;
      }
      file.name = name;
      file.path = target;
      file.hold = std::move(hold);
      return TClaim::Taken;
    }
    const DWORD error = GetLastError();
    if (IsExistsError(error)) continue;  // another watcher gave that name meanwhile
    if (IsMissingFileError(error)) {
      if (!PathTaken(source)) return TClaim::Gone;  // another watcher took it
      continue;                                      // Printing\ was removed meanwhile
    }
    if (IsTransientFileError(error)) return TClaim::Busy;  // held by a program that shares no deleting
    problem = SystemErrorText(error);
    return TClaim::Problem;
  }
  problem = "No free name for it in " + folders.printing + ".";
  return TClaim::Problem;
}

bool PutAside(const TWatchFolders& folders, TClaimedFile& file, bool failed, const std::string& message,
              std::string& given, std::string& problem) {
  const std::string& folder = failed ? folders.failed : folders.printed;
  auto taken = [&](const std::string& n) {
    return PathTaken(JoinPath(folder, n)) || (failed && PathTaken(JoinPath(folder, n + ".txt")));
  };
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!MakeFolder(folder, problem)) return false;
    given = FreeName(file.name, taken);
    const std::string target = JoinPath(folder, given);
    // A virus scanner or an indexer may hold the new file for a moment.
    if (RetryTransient([&] { return Move(file.path, target); })) {
      file.path = target;
      if (failed) WriteMessage(folder, given + ".txt", message);
      file.hold.Reset();
      return true;
    }
    const DWORD error = GetLastError();
    if (IsExistsError(error)) continue;
    if (IsMissingFileError(error) && PathTaken(file.path)) continue;  // the folder was removed meanwhile
    problem = SystemErrorText(error);
    return false;
  }
  problem = "No free name for it in " + folder + ".";
  return false;
}

bool PutBack(const TWatchFolders& folders, TClaimedFile& file, std::string& given, std::string& problem) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    given = FreeName(file.name, [&](const std::string& n) { return PathTaken(JoinPath(folders.folder, n)); });
    if (RetryTransient([&] { return Move(file.path, JoinPath(folders.folder, given)); })) {
      file.path = JoinPath(folders.folder, given);
      file.hold.Reset();
      return true;
    }
    const DWORD error = GetLastError();
    if (IsExistsError(error)) continue;
    problem = SystemErrorText(error);
    return false;
  }
  problem = "No free name for it in " + folders.folder + ".";
  return false;
}

void RecoverInterrupted(const TWatchFolders& folders, const std::string& message,
                        const std::function<void(const std::string& name, const std::string& given,
                                                 const std::string& problem)>& report) {
  std::vector<TFolderEntry> entries;
  unsigned long error = 0;
  if (!IsFolder(folders.printing) || !ListFolder(folders.printing, entries, error)) return;
  for (const TFolderEntry& entry : entries) {
    if (entry.folder) continue;
    // Shared with nobody: this fails while the watcher that prints the file holds it.
    TFileHandle file(CreateFileW(ApiPath(JoinPath(folders.printing, entry.name)).c_str(), GENERIC_READ | DELETE, 0,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) continue;
    std::string problem, given;
    bool moved = false;
    for (int attempt = 0; attempt < kNameAttempts && !moved; ++attempt) {
      if (!MakeFolder(folders.failed, problem)) break;
      given = FreeName(entry.name, [&](const std::string& n) {
        return PathTaken(JoinPath(folders.failed, n)) || PathTaken(JoinPath(folders.failed, n + ".txt"));
      });
      moved = RenameByHandle(file.Get(), ApiPath(JoinPath(folders.failed, given)), 0);
      if (!moved) {
        const DWORD error = GetLastError();
        if (!IsExistsError(error)) {
          problem = SystemErrorText(error);
          break;
        }
      }
    }
    if (moved) WriteMessage(folders.failed, given + ".txt", message);
    report(entry.name, moved ? given : std::string(), moved ? std::string() : problem);
  }
}

}  // namespace vantrelo
