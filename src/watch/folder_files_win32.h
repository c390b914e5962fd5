// The hot folder on disk: the names in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/names_win32.h"
#include "base/paths.h"
#include "base/result.h"
#include "watch/file_choice.h"

namespace vantrelo {

// Every entry directly in `folder` ("." and ".." left out); an error when the folder cannot be
// read: it is gone, or the share it is on dropped.
TResult<std::vector<TFolderEntry>> ListFolder(const std::string& folder);

// The entry of one name, as the file system describes it now, under its long name (a change
// notification may carry a file's short 8.3 name instead, "it is unspecified which one"); nothing
// when there is none.
std::optional<TFolderEntry> ReadEntry(const std::string& folder, const std::string& name);

}  // namespace vantrelo
