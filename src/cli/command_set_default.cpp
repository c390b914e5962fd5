#include "base/console.h"
#include "base/text.h"
#include "cli/commands.h"
#include "printing/printer_selection.h"
#include "settings/extensions.h"
#include "settings/settings.h"

namespace vantrelo {

int SetDefaultCommand(const TArguments& args, TPrinter& printerObject) {
  std::string value;
  args.GetLongOption("set-default", value);
  const std::string printer = Trim(value);
  // An empty name removes the stored choice, so only a named printer must be installed.
  const std::string settings = SettingsFileName(args.ParamStr(0));
  TSettingsSnapshot stored(settings);
  if (!printer.empty() && !PrinterExists(printerObject, stored, printer)) {
    if (stored.WasRead() && !stored.Result().Ok()) {
      // Whether it names a network printer cannot be known: the settings file cannot be read.
      ConsoleWriteLine("Could not write " + settings + ". " + SettingsRefusalText(stored.Result(), {}, {}, {}));
      return kExitWriteFailed;
    }
    ConsoleWriteLine("The specified printer does not exist!");
    return kExitPrinterMissing;
  }
  TPrinterChoiceKey choice;
  if (args.GetLongOption("ext", value)) choice.extension = NormalizeExtension(value);
  const TSettingsResult result = StorePrinterChoice(settings, choice, printer);
  if (!result.Ok()) {
    const std::string reason = SettingsRefusalText(result, choice.Section(), choice.Key(), printer);
    ConsoleWriteLine("Could not write " + settings + ". " +
                     (reason.empty() ? "Make sure the folder is writable." : reason));
    return kExitWriteFailed;
  }
  ConsoleWriteLine(choice.extension.empty() ? "Default printer: " + printer
                                            : "Printer for ." + choice.extension + " files: " + printer);
  return kExitDone;
}

}  // namespace vantrelo
