// --watch=<folder> [-p <printer>]: the hot folder, answered on the console; --unwatch=<folder>
// stops its watchers.
#include "base/console.h"
#include "base/text.h"
#include "cli/commands.h"
#include "printing/printer_selection.h"
#include "printing/printer_address.h"
#include "settings/settings.h"
#include "watch/hot_folder.h"

namespace vantrelo {

int WatchCommand(const TArguments& args, TPrinter& printerObject, const std::string& folder) {
  // Both checks come before anything in the folder is touched.
  if (!FolderExists(folder)) {
    ConsoleWriteLine("The folder \"" + folder + "\" does not exist.");
    return kExitFileMissing;
  }
  const std::string settings = SettingsFileName(args.ParamStr(0));
  const std::string explicitName = Trim(args.OptionValue('p'));
  TSettingsSnapshot stored(settings);
  if (!explicitName.empty() && !PrinterExists(printerObject, stored, explicitName)) {
    ConsoleWriteLine("The specified printer does not exist!");
    // A direct address that cannot be used says why, on a line of its own, as for -f.
    if (const TStatus address = CheckDirectAddress(explicitName); !address) ConsoleWriteLine(address.Error().text);
    return kExitPrinterMissing;
  }
  THotFolderOptions options;
  options.folder = folder;
  options.explicitPrinter = explicitName;
  options.settingsFile = settings;
  options.say = [](const std::string& line) { ConsoleWriteLine(line); };
  options.stoppedInPrintExitCode = kExitPrintFailed;
  return WatchFolder(printerObject, options);
}

int UnwatchCommand(const std::string& folder) {
  ConsoleWriteLine(UnwatchFolder(folder));
  return kExitDone;
}

}  // namespace vantrelo
