// The order in which a printer is chosen for a file, over values alone (portable, so that the
// order is tested natively as a table).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace vantrelo {

// Where the printer chosen for a file comes from.
enum class TPrinterSource {
  Explicit,            // the -p value
  Extension,           // [Extensions] for the file's extension
  StoredDefault,       // DefaultPrinter in [Settings]
  WindowsDefault,      // the Windows default printer (or the first listed)
  None,                // nothing names a printer
  SettingsUnreadable,  // the stored choices were needed, but the settings file cannot be read
};

struct TPrinterChoice {
  std::string name;  // empty unless a step named a printer
  TPrinterSource source = TPrinterSource::None;
};

// The printer for `fileName` (which may be empty), by the values alone: `explicitName` (the -p
// value) trimmed; else the printer stored for the file's extension; else the stored default
// printer; else `windowsDefault()`. The first step that names a printer decides, installed or
// not. The settings are read only when -p names no printer; when they cannot be read, nothing is
// chosen: a label never goes to a printer that the file would not choose.
TPrinterChoice ChoosePrinter(std::string_view explicitName, std::string_view fileName, TSettingsSnapshot& settings,
                             const std::function<std::string()>& windowsDefault);

}  // namespace vantrelo
