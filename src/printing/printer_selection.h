// Which printer a file goes to, and whether a printer is installed.
#pragma once

#include <optional>
#include <string>

#include "printing/print_target.h"
#include "printing/printer_choice.h"
#include "printing/printer.h"
#include "settings/settings.h"
#include "settings/stored_settings.h"

namespace vantrelo {

// The Windows default printer as the printer object selects it (the first listed when Windows
// names none); empty when no printer is installed or it cannot be selected.
std::string WindowsDefaultPrinter(TPrinter& printer);

// Where a print of one file goes.
struct TPrintSelection {
  std::string printer;                 // the name chosen; empty when none is
  std::optional<TPrintTarget> target;  // what it stands for; none when it is no printer
  // Not Ok: the settings file exists but could not be read where the choice needed it; then
  // nothing is chosen and nothing may be printed (SettingsUnreadableText says why).
  TSettingsResult settings;
};

// The printer for `fileName` and what it stands for: ChoosePrinter over the settings file, read
// only when needed, then FindPrintTarget. The one entry for everything that prints a file (-f, a
// bare file, a watched folder); `settings` keeps one reading for several files.
TPrintSelection SelectPrintTarget(TPrinter& printer, TSettingsSnapshot& settings, const std::string& explicitName,
                                  const std::string& fileName);
TPrintSelection SelectPrintTarget(TPrinter& printer, const std::string& settingsFile, const std::string& explicitName,
                                  const std::string& fileName);

// ChoosePrinter's name over the settings file `settingsFile`; a file that cannot be read counts
// as one without stored choices (the window, which shows the choice before it prints).
std::string ResolvePrinter(TPrinter& printer, const std::string& settingsFile, const std::string& explicitName,
                           const std::string& fileName);

// True when `name` (as given, not trimmed) is a listed printer, letter case ignored, or a network
// printer: one named in the settings file `settingsFile` or a direct address.
bool PrinterExists(TPrinter& printer, const std::string& settingsFile, const std::string& name);

}  // namespace vantrelo
