// Replacing a file's contents so that at every instant the file is there, whole: the new bytes go
// to a temporary file beside it, which one rename then puts in its place.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

// The file that a write to `path` must replace, as a full path: the file that a symbolic link at
// `path` points to (replacing the link itself would cut it off from its target), else `path`
// itself. For a file that does not exist yet, its folder is resolved the same way.
std::string ResolveWriteTarget(const std::string& path);

// Replaces the contents of `target` (a resolved path) with `bytes`, or creates it: the bytes are
// written to "<target>.<16 hex digits>.tmp", flushed, given the old file's attributes and then
// renamed over `target`. A reader finds either the whole old file or the whole new one, never
// none. False when the file is read-only, a folder, held by others beyond the transient retries,
// or its folder cannot be written; the old file is then unchanged and our temporary file gone.
// Nothing but our own temporary file is ever deleted. `posixRename` = false skips the
// superseding rename and goes straight to MoveFileExW, as on systems that lack the former.
bool ReplaceFileContents(const std::string& target, std::string_view bytes, bool posixRename = true);

// Removes the temporary files that writers killed before their rename left beside `target`.
// A temporary file still held open by a live writer cannot be deleted and stays.
void RemoveStaleTemporaries(const std::string& target);

// When nothing exists at `path` but backups that an earlier version of the program left there
// ("<path>.<16 hex digits>.bak", the old contents while it swapped files), the newest of them is
// renamed back to `path`, so the settings are not started afresh. True when it did.
bool RestoreLeftBackup(const std::string& path);

// Whether such a backup exists beside `path` (a quick test before taking the writers' lock).
bool HasLeftBackup(const std::string& path);

}  // namespace vantrelo
