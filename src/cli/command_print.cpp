// -f <file> [-p <printer>]: a print from a console or script, answered on the console.
#include "base/console.h"
#include "base/exception_message.h"
#include "cli/commands.h"
#include "printing/printer_selection.h"
#include "printing/raw_print.h"
#include "settings/settings.h"

namespace vantrelo {

int PrintFileCommand(const TArguments& args, TPrinter& printerObject) {
  const std::string file = args.OptionValue('f');
  if (file.empty() || !FileExists(file)) {
    ConsoleWriteLine("The specified file does not exist!");
    return kExitFileMissing;
  }
  const std::string printer = ResolvePrinter(printerObject, SettingsFileName(args.ParamStr(0)), args.OptionValue('p'), file);
  if (!PrinterExists(printerObject, printer)) {
    ConsoleWriteLine("The specified printer does not exist!");
    return kExitPrinterMissing;
  }
  try {
    PrintRawFile(printerObject, file, printer);
  } catch (...) {
    ConsoleWriteLine("Could not print. Error: " + CurrentExceptionMessage());
    return kExitPrintFailed;
  }
  return kExitDone;
}

}  // namespace vantrelo
