#include "printing/printer_selection.h"

#include <exception>

namespace vantrelo {

std::string WindowsDefaultPrinter(TPrinter& printer) {
  if (printer.Printers().empty()) return {};
  try {
    printer.SetToDefaultPrinter();
    return printer.PrinterName();
  } catch (const std::exception&) {
    return {};
  }
}

TPrintSelection SelectPrintTarget(TPrinter& printer, TSettingsSnapshot& settings, const std::string& explicitName,
                                  const std::string& fileName) {
  TPrintSelection selection;
  const TStoredSettingsAccess stored = [&settings] { return settings.Values(); };
  const TPrinterChoice choice =
      ChoosePrinter(explicitName, fileName, stored, [&printer] { return WindowsDefaultPrinter(printer); });
  if (choice.source != TPrinterSource::SettingsUnreadable) {
    selection.printer = choice.name;
    selection.target = FindPrintTarget(printer, stored, choice.name);
  }
  if (!selection.target && settings.WasRead() && !settings.Result().Ok()) {
    selection.settings = settings.Result();
    selection.printer.clear();
  }
  return selection;
}

TPrintSelection SelectPrintTarget(TPrinter& printer, const std::string& settingsFile, const std::string& explicitName,
                                  const std::string& fileName) {
  TSettingsSnapshot settings(settingsFile);
  return SelectPrintTarget(printer, settings, explicitName, fileName);
}

std::string ResolvePrinter(TPrinter& printer, const std::string& settingsFile, const std::string& explicitName,
                           const std::string& fileName) {
  TSettingsSnapshot settings(settingsFile);
  static const TStoredSettings kNoSettings;
  return ChoosePrinter(
             explicitName, fileName,
             [&settings] { return settings.Values() ? settings.Values() : &kNoSettings; },
             [&printer] { return WindowsDefaultPrinter(printer); })
      .name;
}

bool PrinterExists(TPrinter& printer, const std::string& settingsFile, const std::string& name) {
  return FindPrintTarget(printer, settingsFile, name).has_value();
}

}  // namespace vantrelo
