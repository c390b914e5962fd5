/*
 * Decides by attributes and name alone, without opening a file.
 */
#include "watch/file_choice.h"

#include "base/text.h"

namespace vantrelo {

bool IsOwnFolderName(std::string_view name) {
  return SameTextAscii(name, kPrintingFolder) || SameTextAscii(name, kPrintedFolder) ||
         SameTextAscii(name, kFailedFolder);
}

bool IsTakenName(std::string_view name) {
  // The empty name must return here, since front() below needs a character.
  if (name.empty() || name == "." || name == ".." || IsOwnFolderName(name)) return false;
  if (name.front() == '.' || name.front() == '~') return false;
  // Only the ending counts: "A.PART" is left alone, "a.part.zpl" is taken.
  const std::string lower = AsciiLower(name);
  return !lower.ends_with(".tmp") && !lower.ends_with(".part");
}

bool IsTakenEntry(const TFolderEntry& entry) {
  return !entry.folder && !entry.hidden && !entry.system && IsTakenName(entry.name);
}

}  // namespace vantrelo
