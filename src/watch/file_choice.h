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

// Whether a file of this name is printed. Left alone: names that begin with "." or "~" (a writer's
// or an editor's own files) and names that end in ".tmp" or ".part" (letter case aside): a file
// still being made under a name of its own, which is printed once it is renamed.
bool IsTakenName(std::string_view name);

// Whether the entry is a file to print: a regular file with a taken name that is neither hidden
// nor a system file (desktop.ini, Thumbs.db).
bool IsTakenEntry(const TFolderEntry& entry);

}  // namespace vantrelo
