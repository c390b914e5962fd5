/*
 * Prints the caption and the executable's file version on one console line.
 */
#include "base/console.h"
#include "base/version.h"
#include "cli/commands.h"

namespace vantrelo {

int VersionCommand(const std::string& caption) {
  ConsoleWriteLine(caption + " " + GetVersionString());
  return kExitDone;
}

}  // namespace vantrelo
