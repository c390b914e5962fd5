// The hot folder on disk: its full path, the names in it, and the one letter case in which
// Windows compares them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "watch/file_choice.h"

namespace vantrelo {

// The absolute form of `folder` without trailing separators (a drive's root keeps its own);
// empty when it cannot be formed.
std::string FullFolderPath(const std::string& folder);

// `folder` + "\" + `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// A name in the letter case Windows compares file names in (upper case, ordinal).
std::string NameKey(std::string_view name);

// Whether `path` names an existing folder.
bool IsFolder(const std::string& path);

// Whether something (a file or a folder) has this path; an error other than "not found" counts
// as taken, so that nothing is ever put where something may be.
bool PathTaken(const std::string& path);

// Every entry directly in `folder` ("." and ".." left out). False, with `error` (a Windows error
// code), when the folder cannot be read: it is gone, or the share it is on dropped.
bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries, unsigned long& error);

// The entry of one name, as the file system describes it now; nothing when there is none.
std::optional<TFolderEntry> ReadEntry(const std::string& folder, const std::string& name);

}  // namespace vantrelo
