// Which files of a hot folder are printed: regular files directly in it, except the ones that
// other programs are still making or keep for themselves.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

// A name in the hot folder and what the file system says of it.
struct TFolderEntry {
  std::string name;
  bool folder = false;
  bool hidden = false;
  bool system = false;
};

// The names of the hot folder's own folders: Printing\ (the files being printed), Printed\ and
// Failed\. A file of one of these names is in their way and is never printed.
inline constexpr std::string_view kPrintingFolder = "Printing", kPrintedFolder = "Printed", kFailedFolder = "Failed";

// Whether `name` is one of the hot folder's own folders (ASCII letter case aside).
bool IsOwnFolderName(std::string_view name);

// Whether a file of this name is printed. Left alone: names that begin with "." or "~" (a writer's
// or an editor's own files, and the hot folder's records), names that end in ".tmp" or ".part"
// (letter case aside): a file still being made under a name of its own, which is printed once it
// is renamed; and the names of the hot folder's own folders.
bool IsTakenName(std::string_view name);

// Whether the entry is a file to print: a regular file with a taken name that is neither hidden
// nor a system file (desktop.ini, Thumbs.db).
bool IsTakenEntry(const TFolderEntry& entry);

}  // namespace vantrelo
