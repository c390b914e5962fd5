#include "base/console.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "settings/settings.h"

namespace vantrelo {

int HelpCommand(const TArguments& args, const std::string& caption, TPrinter& printer) {
  ConsoleWriteLine(BuildHelpText(caption, printer, SettingsFileName(args.ParamStr(0))));
  return kExitDone;
}

}  // namespace vantrelo
