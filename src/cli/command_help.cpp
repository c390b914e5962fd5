#include "base/console.h"
#include "cli/commands.h"
#include "cli/help.h"

namespace vantrelo {

int HelpCommand(const std::string& caption, TPrinter& printer) {
  ConsoleWriteLine(BuildHelpText(caption, printer));
  return kExitDone;
}

}  // namespace vantrelo
