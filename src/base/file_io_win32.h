// Files on Windows (UTF-8 paths, any length): errors, what a name is, whole-file reads patient with
// transient locks, the whole write and the rename of an open file. Paths are in paths_win32.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/file_stamp.h"
#include "base/result.h"
#include "base/paths.h"

#ifndef FILE_RENAME_FLAG_REPLACE_IF_EXISTS
#define FILE_RENAME_FLAG_REPLACE_IF_EXISTS 0x00000001
#endif
#ifndef FILE_RENAME_FLAG_POSIX_SEMANTICS
#define FILE_RENAME_FLAG_POSIX_SEMANTICS 0x00000002
#endif

namespace vantrelo {

// Whether an error of a file function means that nothing has the name asked for.
bool IsMissingFileError(unsigned long error);

// Whether an error of a file function means that the name is taken already.
bool IsExistsError(unsigned long error);

// Writes all of `bytes` to the open file `h`, in pieces as a write may take less.
TStatus WriteAll(HANDLE h, std::string_view bytes);

// Renames the open file `h` (opened with DELETE access) to `target`, a path as ApiPath gives it.
// `flags`: 0 never replaces; FILE_RENAME_FLAG_REPLACE_IF_EXISTS replaces as a classic rename does
// (refused while the target is open anywhere); adding FILE_RENAME_FLAG_POSIX_SEMANTICS makes it the
// superseding rename of Windows 10 1607 and later, which replaces the target in one step even
// while others hold it open with delete sharing.
TStatus RenameByHandle(HANDLE h, const std::wstring& target, unsigned long flags);

// Errors that a virus scanner, an indexer or a sync client causes while it holds a file for a
// moment (sharing and lock violations, and the access-denied and replace errors that follow from
// them): worth another try.
bool IsTransientFileError(unsigned long error);

// Runs `attempt` until it succeeds, fails with an error that is not transient, or about two
// seconds have passed, pausing a little longer after each failure; gives its last outcome.
TStatus RetryTransient(const std::function<TStatus()>& attempt);

// What a name in the file system is, as far as a write to it must know.
enum class TNameKind {
  Missing,        // nothing has the name
  File,           // a file (a link to one included)
  Folder,         // a folder, or a link to one
  Device,         // a device (a link to one, as a name in a folder cannot be a device itself)
  LinkToNowhere,  // a link whose target does not exist (an unmounted share)
  LinkLoop,       // a link that leads back to itself through other links
  Unknown,        // it cannot be told (see error)
};

struct TNameInfo {
  TNameKind kind = TNameKind::Missing;
  bool link = false;         // the name leads elsewhere (a symbolic link)
  std::string path;          // File and Missing: the full path a write must replace, links resolved;
                             // Folder and Device: where the name leads
  std::string linkTarget;    // a link's target as far as the system names it (may be empty)
  unsigned long error = 0;   // Unknown: the system's error
};

// What `path` is. Follows links to their end; asks the system nothing that could wait for long.
TNameInfo InspectName(const std::string& path);

// Whether the open file `handle` is a regular file that `path` names itself, not through a link
// (a folder, a device or a link's target is not; Wine opens a link's target even when asked for
// the link, so this compares where the handle leads with where the name is).
bool IsPlainFileAt(void* handle, const std::wstring& path);

// Whether the open file `held` is still the file that `path` names: not being deleted, still
// linked to a name, and the very file (volume and file id) that the name opens now. Since Windows
// 10 1903 a delete frees the name at once, and a rename may have put another file at the name
// while the handle still holds the old one.
bool HeldIsStillAt(HANDLE held, const std::wstring& path);

// What of a file's permissions (its DACL, in `descriptor`) a replacement of it must be given:
// nothing when it has only inherited entries (the new file inherits the same), else the DACL, kept
// from inheriting more when it was so.
enum class TDaclCarry { None, Unprotected, Protected };
TDaclCarry DaclToCarry(PSECURITY_DESCRIPTOR descriptor);

// Gives the file `to` the explicit permissions (DACL) of the file `from`, as a replacement of it
// would keep them (DaclToCarry). `from` needs READ_CONTROL access, `to` WRITE_DAC. Where the file
// system keeps no permissions (FAT) there is nothing to carry.
void CarryExplicitPermissions(HANDLE from, HANDLE to);

enum class TReadResult { Ok, NoFile, Failed };

// Why a read failed.
enum class TReadFault {
  None,
  Held,          // another program holds the file beyond the transient retries
  TooLarge,      // larger than the reader takes, or larger than memory allows
  KeptChanging,  // it changed under every read
  NotAFile,      // the name leads to a device
  Other,         // see error
};

struct TWholeRead {
  TReadResult result = TReadResult::NoFile;
  TReadFault fault = TReadFault::None;
  unsigned long error = 0;  // the system's error behind Held and Other
  TFileStamp stamp;         // the version that was read (Ok)
};

// Reads one whole version of the file into `bytes`. NoFile when nothing (or only a folder) has
// that name. The file is read with no one allowed to write it meanwhile (a program that keeps
// it open for writing is waited for as a transient holder, then read beside it); a read during
// which it changed, or that finds it shorter than it was a moment ago (its size just before, or
// `earlier`, the version an earlier read found), or empty, is made again after a short pause,
// since an editor that saves in place empties the file before it writes it anew: such a file is
// taken once two reads agree. Failed when the file is larger than `maxSize`, held, cannot be
// read, or keeps changing for about two seconds.
TWholeRead ReadWholeFile(const std::string& path, std::string& bytes, std::uint64_t maxSize,
                         const TFileStamp* earlier = nullptr);

}  // namespace vantrelo
