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
  if (!printer.empty() && !PrinterExists(printerObject, printer)) {
    ConsoleWriteLine("The specified printer does not exist!");
    return kExitPrinterMissing;
  }
  std::string ext;
  if (args.GetLongOption("ext", value)) ext = NormalizeExtension(value);

  bool stored;
  std::string line;
  if (!ext.empty()) {
    stored = printer.empty() ? DeleteSetting("Extensions", ext) : WriteSetting("Extensions", ext, printer);
    line = "Printer for ." + ext + " files: " + printer;
  } else {
    stored = printer.empty() ? DeleteSetting("Settings", "DefaultPrinter")
                             : WriteSetting("Settings", "DefaultPrinter", printer);
    line = "Default printer: " + printer;
  }
  if (!stored) {
    ConsoleWriteLine("Could not write " + SettingsFileName() + ". Make sure the folder is writable.");
    return kExitWriteFailed;
  }
  ConsoleWriteLine(line);
  return kExitDone;
}

}  // namespace vantrelo
