/*
 * Joins the choice of a printer name with the printer object and the settings. SelectPrintTarget
 * chooses a name and looks up its target, opening the Windows default only if the choice gets that
 * far; ResolvePrinter gives just a name.
 */
#include "printing/printer_selection.h"

#include <exception>

namespace vantrelo {

std::string WindowsDefaultPrinter(TPrinter& printer) {
  if (printer.Printers().empty()) return {};
  try {
    printer.SetToDefaultPrinter();
    return printer.PrinterName();
  } catch (const std::exception&) {
    // A default that cannot be selected counts as none, so the choice ends without a printer
    // instead of raising.
    return {};
  }
}

std::string ListedDefaultPrinter(TPrinter& printer) {
  const std::vector<TSpoolerPrinter>& list = printer.Printers();
  return list.empty() ? std::string() : list.front().Name;
}

TPrintSelection SelectPrintTarget(TPrinter& printer, TSettingsSnapshot& settings, const std::string& explicitName,
                                  const std::string& fileName) {
  TPrintSelection selection;
  const TPrinterChoice choice =
      ChoosePrinter(explicitName, fileName, settings, [&printer] { return WindowsDefaultPrinter(printer); });
  if (choice.source != TPrinterSource::SettingsUnreadable) {
    selection.printer = choice.name;
    selection.target = FindPrintTarget(printer, settings, choice.name);
  }
  // Checked after the lookup as well, since FindPrintTarget is also given the settings. A target
  // that was found stands, whatever became of them.
  if (!selection.target && settings.WasRead() && !settings.Result().Ok()) {
    selection.settings = settings.Result();
    selection.printer.clear();
  }
  return selection;
}

std::string ResolvePrinter(TSettingsSnapshot& settings, const std::string& explicitName, const std::string& fileName,
                           const std::function<std::string()>& windowsDefault) {
  TPrinterChoice choice = ChoosePrinter(explicitName, fileName, settings, windowsDefault);
  if (choice.source == TPrinterSource::SettingsUnreadable) {
    // The second pass runs over a snapshot without stored choices, so it can go on to
    // `windowsDefault`.
    TSettingsSnapshot none(settings.File(), TSettingsRead{});
    choice = ChoosePrinter(explicitName, fileName, none, windowsDefault);
  }
  return choice.name;
}

bool PrinterExists(TPrinter& printer, TSettingsSnapshot& settings, const std::string& name) {
  return FindPrintTarget(printer, settings, name).has_value();
}

}  // namespace vantrelo
