// Replacing a file's contents so that at every instant the file is there, whole, and so that no
// change another program made meanwhile is undone: the new bytes go to a temporary file beside
// it, the file is checked to be still the version they were made from, and one rename puts the
// temporary file in its place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/file_stamp.h"

namespace vantrelo {

// The file that a write to `path` must replace, as a full path: the file that a symbolic link at
// `path` points to (replacing the link itself would cut it off from its target), else `path`
// itself. For a file that does not exist yet, its folder is resolved the same way.
std::string ResolveWriteTarget(const std::string& path);

enum class TSwapResult {
  Done,
  Changed,      // the file is not the version the bytes were made from: nothing was written
  NotWritable,  // the file is read-only or a folder, or no file can be made beside it (a folder
                // that cannot be written, a full disk)
  Held,         // another program holds the file beyond the transient retries
  Failed,       // any other error
};

// Replaces the contents of `target` (a resolved path) with `bytes`, or creates it, provided that
// it is still `expected`: the version the bytes were made from, or (none) no file at all. The
// bytes are written to "<target>.<16 hex digits>.tmp", flushed and given the old file's
// attributes; then the file is checked, and renamed over in one step, so that a reader finds
// either the whole old file or the whole new one, never none. The check holds the file open
// without write sharing, so a program that saves it in place cannot slip in; where the system
// has the superseding rename (Windows 10 and later on NTFS) the rename happens while it is held.
// Elsewhere (FAT, network shares, Wine) the file must be let go for the rename, and a save made
// in those microseconds between the check and the rename is replaced. A file that appeared
// where none was expected is never replaced. On every result but Done the old file is unchanged
// and our temporary file gone; nothing but our own temporary file is ever deleted.
// `posixRename` = false skips the superseding rename, as on systems that lack it.
TSwapResult SwapFileContents(const std::string& target, std::string_view bytes,
                             const std::optional<TFileStamp>& expected, bool posixRename = true);

// Removes the temporary files that writers killed before their rename left beside `target`: only
// regular files of that name (no links, no folders). One still held open by a live writer stays.
void RemoveStaleTemporaries(const std::string& target);

enum class TRestoreResult { Restored, NothingLeft, Failed };

// When nothing exists at `path` but backups that an earlier version of the program left there
// ("<path>.<16 hex digits>.bak", the old contents while it swapped files), the newest of them is
// renamed back to `path`, so the settings are not started afresh, and the older ones are renamed
// to "<backup>.old", so that none of them ever comes back. Only regular files are taken (no links,
// no folders); a backup held by another program is retried like any transient holder. Failed when
// a backup could not be taken back.
TRestoreResult RestoreLeftBackup(const std::string& path);

// Whether such a backup exists beside `path` (a quick test before taking the writers' lock).
bool HasLeftBackup(const std::string& path);

}  // namespace vantrelo
