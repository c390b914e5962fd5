// Which printer a file goes to, and whether a printer is installed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "printing/print_target.h"
#include "printing/printer_choice.h"
#include "printing/printer.h"
#include "settings/settings.h"

namespace vantrelo {

// The Windows default printer as the printer object selects it (the first listed when Windows
// names none): the list refreshed and that printer opened; empty when no printer is installed or
// it cannot be selected.
std::string WindowsDefaultPrinter(TPrinter& printer);

// The Windows default printer as the printer list names it (its first entry: the Windows default,
// else the first printer listed), opening nothing: for what only shows a choice.
std::string ListedDefaultPrinter(TPrinter& printer);

// Where a print of one file goes.
struct TPrintSelection {
  std::string printer;                 // the name chosen; empty when none is
  std::optional<TPrintTarget> target;  // what it stands for; none when it is no printer
  // Not Ok: the settings file exists but could not be read where the choice needed it; then
  // nothing is chosen and nothing may be printed (SettingsUnreadableText says why).
  TSettingsResult settings;
};

// The printer for `fileName` and what it stands for: ChoosePrinter over the settings (read only
// when needed; the Windows default selected), then FindPrintTarget. The one entry for everything
// that prints a file (-f, a bare file, a watched folder).
TPrintSelection SelectPrintTarget(TPrinter& printer, TSettingsSnapshot& settings, const std::string& explicitName,
                                  const std::string& fileName);

// ChoosePrinter's name over the settings, with `windowsDefault` as its last step; settings that
// cannot be read count as settings without stored choices (the window, which shows the choice
// before it prints).
std::string ResolvePrinter(TSettingsSnapshot& settings, const std::string& explicitName, const std::string& fileName,
                           const std::function<std::string()>& windowsDefault);

// True when `name` (as given, not trimmed) is a listed printer, letter case ignored, or a network
// printer: one named in the settings or a direct address.
bool PrinterExists(TPrinter& printer, TSettingsSnapshot& settings, const std::string& name);

}  // namespace vantrelo
