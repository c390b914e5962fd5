// A bare file as argument 1 (what a double-click on an associated file starts): printed at once,
// answered in an error box; the window takes over when no installed printer is found for it.
#include "base/console.h"
#include "base/paths.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/stoppable_print.h"
#include "printing/printer_selection.h"
#include "printing/raw_print.h"
#include "settings/settings.h"

namespace vantrelo {

std::optional<int> BareFileCommand(const TArguments& args, TPrinter& printerObject, const std::string& caption,
                                   std::string& pendingMessage) {
  const std::string& file = args.ParamStr(1);
  if (!FileExists(file)) {
    ShowErrorBox(caption, "The file \"" + file + "\" does not exist.");
    return kExitFileMissing;
  }
  TSettingsSnapshot settings(SettingsFileName(args.ParamStr(0)));
  const TPrintSelection selection = SelectPrintTarget(printerObject, settings, args.OptionValue('p'), file);
  if (!selection.settings.Ok()) {
    // The file would choose its printer, but cannot be read: no label goes anywhere else.
    ShowErrorBox(caption, "Could not print \"" + ExtractFileName(file) + "\".\r\n\r\n" +
                              SettingsUnreadableText(settings.File(), selection.settings));
    return kExitPrintFailed;
  }
  const std::string& printer = selection.printer;
  if (const std::optional<TPrintTarget>& target = selection.target) {
    return StoppablePrint(printerObject, file, *target, [&](const std::string& error) {
      ShowErrorBox(caption, "Could not print \"" + ExtractFileName(file) + "\" to \"" + printer +
                                "\".\r\n\r\nError: " + error);
    });
  }
  // No installed printer for the file: the window opens with it and explains how to choose one.
  pendingMessage = (printer.empty() ? std::string("No printer is configured for this file and Windows has no default printer.")
                                    : "The printer \"" + printer + "\" was not found.") +
                   "\r\n\r\n" + "Choose a printer and click Print. Click \"Set as default\" (or \"Always use this printer for ...\") " +
                   "so next time the file is printed directly.";
  return std::nullopt;
}

}  // namespace vantrelo
