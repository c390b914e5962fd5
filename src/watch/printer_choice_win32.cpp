#include "watch/printer_choice_win32.h"

#include "base/file_io_win32.h"
#include "base/text.h"
#include "printing/printer_selection.h"
#include "settings/settings.h"
#include "watch/folder_files_win32.h"

namespace vantrelo {

TPrinterChoice ChoosePrinter(TPrinter& printer, const std::string& settingsFile, const std::string& explicitName,
                             const std::string& file) {
  TPrinterChoice choice;
  if (Trim(explicitName).empty()) {
    std::string bytes;
    const TReadResult read = ReadWholeFile(settingsFile, bytes);
    if (read == TReadResult::Failed || (read == TReadResult::Ok && !IsReadableSettingsText(bytes))) {
      choice.key = "settings";
      choice.subject = "the settings file " + settingsFile;
      choice.why = "it cannot be read.";
      return choice;
    }
  }
  const std::string name = ResolvePrinter(printer, settingsFile, explicitName, file);
  if (name.empty()) {
    choice.key = "none";
    choice.subject = "a printer for " + ExtractFileName(file);
    choice.why = "no printer is set for it and Windows has no default printer.";
    return choice;
  }
  choice.key = "printer:" + NameKey(name);
  choice.subject = name;
  choice.target = FindPrintTarget(printer, settingsFile, name);
  if (!choice.target) {
    // Printers come and go (one plugged in again, a shared one whose PC is back): the list is
    // read again before the file waits.
    try {
      printer.SetToDefaultPrinter();
    } catch (...) {
    }
    choice.target = FindPrintTarget(printer, settingsFile, name);
  }
  if (!choice.target) choice.why = "it is not installed.";
  return choice;
}

}  // namespace vantrelo
