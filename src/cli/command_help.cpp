#include "cli/commands.h"
#include "base/console.h"
#include "cli/help.h"

namespace vantrelo {

int HelpCommand(const std::string& caption) {
  ConsoleWriteLine(BuildHelpText(caption));
  return kExitDone;
}

}  // namespace vantrelo
