// -f <file> [-p <printer>] [--confirm[=<seconds>]]: a print from a console or script, answered on
// the console.
#include "base/console.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "cli/confirm_option.h"
#include "cli/stoppable_print.h"
#include "printing/printer_address.h"
#include "printing/printer_selection.h"
#include "printing/raw_print.h"
#include "settings/settings.h"

namespace vantrelo {

// The checks run from the command line outwards: the confirm time, the file, the settings, then
// the printer. Each failure prints its reason and returns before StoppablePrint is reached, so a
// refused command sends nothing.
int PrintFileCommand(const TArguments& args, TPrinter& printerObject) {
  const std::string file = args.OptionValue('f');
  const TResult<std::optional<TConfirmRequest>> confirm =
      ConfirmRequestOf(args, [](const std::string& line) { ConsoleWriteLine(line); });
  if (!confirm) {
    ConsoleWriteLine(confirm.Error().text);
    return kExitPrintFailed;
  }
  if (file.empty() || !FileExists(file)) {
    ConsoleWriteLine("The specified file does not exist!");
    return kExitFileMissing;
  }
  TSettingsSnapshot settings(SettingsFileName(args.ParamStr(0)));
  const TPrintSelection selection = SelectPrintTarget(printerObject, settings, args.OptionValue('p'), file);
  // Tested before the target, because with unreadable settings a missing target would be reported
  // as a printer that does not exist.
  if (!selection.settings.Ok()) {
    ConsoleWriteLine(SettingsUnreadableText(settings.File(), selection.settings) + " Nothing was printed.");
    return kExitPrintFailed;
  }
  const std::optional<TPrintTarget>& target = selection.target;
  if (!target) {
    ConsoleWriteLine("The specified printer does not exist!");
    // A direct address that cannot be used says why, on a line of its own.
    if (const TStatus address = CheckDirectAddress(selection.printer); !address) ConsoleWriteLine(address.Error().text);
    return kExitPrinterMissing;
  }
  // The request is passed as a pointer into `confirm`, which therefore has to live until this call
  // returns; a null pointer means --confirm was not given. The two callbacks keep a failed print
  // and an unconfirmed one apart in the output.
  return StoppablePrint(
      printerObject, file, *target, [](const std::string& error) { ConsoleWriteLine("Could not print. Error: " + error); },
      confirm.Value() ? &*confirm.Value() : nullptr, [](const std::string& reports) { ConsoleWriteLine("Not confirmed: " + reports); });
}

}  // namespace vantrelo
