/*
 * Builds the help text from the caption, writes it and returns kExitDone.
 */
#include "ui/commands.h"
#include "utils/console.h"
#include "utils/help.h"

namespace vantrelo {

int HelpCommand(const std::string& caption) {
  ConsoleWriteLine(BuildHelpText(caption));
  return kExitDone;
}

}  // namespace vantrelo
