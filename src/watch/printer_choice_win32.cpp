#include "watch/printer_choice_win32.h"

#include "base/text.h"
#include "printing/printer_selection.h"
#include "settings/settings.h"
#include "watch/folder_files_win32.h"

namespace vantrelo {

THotFolderPrinter PrinterForFile(TPrinter& printer, TSettingsSnapshot& settings, const std::string& explicitName,
                                 const std::string& file) {
  THotFolderPrinter choice;
  TPrintSelection selection = SelectPrintTarget(printer, settings, explicitName, file);
  if (!selection.settings.Ok()) {
    choice.key = "settings";
    choice.subject = "the settings file " + settings.File();
    choice.why = SettingsReadProblem(selection.settings) + ".";
    return choice;
  }
  if (selection.printer.empty()) {
    choice.key = "none";
    choice.subject = "a printer for " + ExtractFileName(file);
    choice.why = "no printer is set for it and Windows has no default printer.";
    return choice;
  }
  if (!selection.target) {
    // Printers come and go (one plugged in again, a shared one whose PC is back): the list is
    // read again before the file waits.
    try {
      printer.SetToDefaultPrinter();
    } catch (const EPrinter&) {
      // The list stays as it was: the file waits as for a printer that is not installed.
    }
    selection = SelectPrintTarget(printer, settings, explicitName, file);
  }
  choice.key = "printer:" + NameKey(selection.printer);
  choice.subject = selection.printer;
  choice.target = selection.target;
  if (!choice.target) choice.why = "it is not installed.";
  return choice;
}

}  // namespace vantrelo
