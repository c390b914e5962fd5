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
  if (!printer.empty() && !PrinterExists(printerObject, settings, printer)) {
    ConsoleWriteLine("The specified printer does not exist!");
    return kExitPrinterMissing;
  }
  std::string ext;
  if (args.GetLongOption("ext", value)) ext = NormalizeExtension(value);

  TSettingsError error;
  std::string section, key, line;
  if (!ext.empty()) {
    section = "Extensions", key = ext;
    line = "Printer for ." + ext + " files: " + printer;
  } else {
    section = "Settings", key = "DefaultPrinter";
    line = "Default printer: " + printer;
  }
  error = printer.empty() ? RemoveSetting(settings, section, key) : StoreSetting(settings, section, key, printer);
  if (error != TSettingsError::None) {
    const std::string reason = SettingsRefusalText(error, section, key, printer);
    ConsoleWriteLine("Could not write " + settings + ". " +
                     (reason.empty() ? "Make sure the folder is writable." : reason));
    return kExitWriteFailed;
  }
  ConsoleWriteLine(line);
  return kExitDone;
}

}  // namespace vantrelo
