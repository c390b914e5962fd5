/*
 * Builds the help text from the printers and the settings file named after argument 0, then prints
 * it on the console.
 */
#include "base/console.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "settings/settings.h"

namespace vantrelo {

int HelpCommand(const TArguments& args, const std::string& caption, TPrinter& printer) {
  TSettingsSnapshot settings(SettingsFileName(args.ParamStr(0)));
  ConsoleWriteLine(BuildHelpText(caption, printer, settings));
  return kExitDone;
}

}  // namespace vantrelo
