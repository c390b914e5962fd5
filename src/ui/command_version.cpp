/*
 * Writes the caption, a space and the version as one line, then returns kExitDone.
 */
#include "ui/commands.h"
#include "utils/console.h"
#include "utils/version.h"

namespace vantrelo {

int VersionCommand(const std::string& caption) {
  ConsoleWriteLine(caption + " " + GetVersionString());
  return kExitDone;
}

}  // namespace vantrelo
