// --watch=<folder> [-p <printer>] [--confirm[=<seconds>]]: the hot folder, answered on the console; --unwatch=<folder>
// stops its watchers. Each runs on its own: another command beside it is refused.
#include "base/console.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/confirm_option.h"
#include "printing/confirm.h"
#include "printing/printer_selection.h"
#include "printing/printer_address.h"
#include "settings/settings.h"
#include "watch/hot_folder.h"

namespace vantrelo {

// Looks for a second command beside --watch or --unwatch and names the first one found, in the
// order of the tests below: --watch with both -v and -f reports -v. `value` is only scratch space
// here, since just the presence of each option matters.
std::optional<int> RefuseBesideWatch(const TArguments& args) {
  std::string value;
  const bool unwatch = args.GetLongOption("unwatch", value);
  if (!unwatch && !args.GetLongOption("watch", value)) return std::nullopt;
  const char* command = unwatch ? "--unwatch" : "--watch";
  std::string other;
  if (args.OptionGiven('v', "version"))
    other = "-v";
  else if (args.OptionGiven('h', "help"))
    other = "-h";
  else if (args.GetLongOption("set-default", value))
    other = "--set-default";
  else if (args.GetLongOption("register", value))
    other = "--register";
  else if (args.GetLongOption("unregister", value))
    other = "--unregister";
  else if (args.OptionGiven('f'))
    other = "-f";
  else if (unwatch && args.GetLongOption("watch", value))
    other = "--watch";
  else if (const std::string& first = args.ParamStr(1); args.ParamCount() >= 1 && (first.empty() || first[0] != '-'))
    other = "a file to print (" + first + ")";
  // Only argument 1 was tested as a bare file, so a printer name following -p further along is not
  // mistaken for one.
  if (other.empty()) return std::nullopt;
  ConsoleWriteLine(std::string(command) + " cannot be given with " + other + ": give one command at a time.");
  return kExitPrinterMissing;
}

// Everything that can be refused is checked before WatchFolder starts: the folder, the confirm
// time, then the printer. Each refusal prints its reason and returns its own exit code.
int WatchCommand(const TArguments& args, TPrinter& printerObject, const std::string& folder) {
  if (folder.empty()) {
    ConsoleWriteLine("--watch needs a folder: --watch=<folder>.");
    return kExitPrinterMissing;
  }
  // Both checks come before anything in the folder is touched.
  if (const TStatus watchable = CheckWatchedFolder(folder); !watchable) {
    ConsoleWriteLine(watchable.Error().text);
    return kExitFileMissing;
  }
  const TResult<std::optional<TConfirmRequest>> confirm =
      ConfirmRequestOf(args, [](const std::string& line) { ConsoleWriteLine(line); });
  if (!confirm) {
    ConsoleWriteLine(confirm.Error().text);
    return kExitPrintFailed;
  }
  const std::string settings = SettingsFileName(args.ParamStr(0));
  const std::string explicitName = Trim(args.OptionValue('p'));
  // Without this test a blank name would skip the printer check below and the watch would start as
  // if -p had not been given.
  if (args.OptionGiven('p') && explicitName.empty()) {
    ConsoleWriteLine("The specified printer does not exist!");
    ConsoleWriteLine("-p was given without a printer name.");
    return kExitPrinterMissing;
  }
  // This snapshot serves only the check at the start; the watcher is given the file's name
  // instead.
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
  // The watcher's lines and exit codes are supplied from here, so the console and the command's
  // codes stay on this side of the call.
  options.say = [](const std::string& line) { ConsoleWriteLine(line); };
  options.stoppedInPrintExitCode = kExitPrintFailed;
  options.leftInPrintingExitCode = kExitWriteFailed;
  // Points into the local `confirm`, which must outlive WatchFolder; null when --confirm was not
  // given.
  options.confirm = confirm.Value() ? &*confirm.Value() : nullptr;
  options.unconfirmedExitCode = kExitNotConfirmed;
  return WatchFolder(printerObject, options);
}

// UnwatchFolder gives either a line to show or an error text. Both go to the console, and only the
// exit code tells a script which it was.
int UnwatchCommand(const std::string& folder) {
  if (folder.empty()) {
    ConsoleWriteLine("--unwatch needs a folder: --unwatch=<folder>.");
    return kExitPrinterMissing;
  }
  const TResult<std::string> line = UnwatchFolder(folder);
  if (!line) {
    ConsoleWriteLine(line.Error().text);
    return kExitPrintFailed;
  }
  ConsoleWriteLine(line.Value());
  return kExitDone;
}

}  // namespace vantrelo
