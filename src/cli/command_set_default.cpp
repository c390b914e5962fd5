#include "base/console.h"
#include "base/text.h"
#include "cli/commands.h"
#include "printing/printer_selection.h"
#include "settings/extensions.h"
#include "settings/settings.h"

namespace vantrelo {
namespace {
const char kMakeWritable[] = "Make sure the folder is writable.";
}  // namespace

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
      ConsoleWriteLine("Could not write " + settings + ". " +
                       SettingsRefusalText(stored.Result(), {}, {}, {}, kMakeWritable));
      return kExitWriteFailed;
    }
    ConsoleWriteLine("The specified printer does not exist!");
    return kExitPrinterMissing;
  }
  TPrinterChoiceKey choice;
  if (args.GetLongOption("ext", value)) choice.extension = NormalizeExtension(value);
  const TSettingsResult result = StorePrinterChoice(settings, choice, printer);
  if (!result.Ok()) {
    ConsoleWriteLine("Could not write " + settings + ". " +
                     SettingsRefusalText(result, choice.Section(), choice.Key(), printer, kMakeWritable));
    return kExitWriteFailed;
  }
  ConsoleWriteLine(choice.extension.empty() ? "Default printer: " + printer
                                            : "Printer for ." + choice.extension + " files: " + printer);
  return kExitDone;
}

}  // namespace vantrelo
