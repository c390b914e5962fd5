#include "printing/printer_selection.h"

#include <exception>

#include "base/text.h"
#include "printing/print_target.h"
#include "printing/printer.h"
#include "settings/extensions.h"
#include "settings/settings.h"

namespace vantrelo {

std::string ResolvePrinter(TPrinter& printer, const std::string& settingsFile, const std::string& explicitName,
                           const std::string& fileName) {
  std::string name = Trim(explicitName);
  if (!name.empty()) return name;
  if (!fileName.empty()) {
    // A file without an extension has no key of its own (an empty key is never a stored one).
    const std::string key = NormalizeExtension(ExtractFileExt(fileName));
    name = key.empty() ? std::string() : ReadSetting(settingsFile, "Extensions", key);
    if (!name.empty()) return name;
  }
  name = ReadSetting(settingsFile, "Settings", "DefaultPrinter");
  if (!name.empty()) return name;
  if (printer.Printers().empty()) return {};
  try {
    printer.SetToDefaultPrinter();
    return printer.PrinterName();
  } catch (const std::exception&) {
    return {};
  }
}

bool PrinterExists(TPrinter& printer, const std::string& settingsFile, const std::string& name) {
  return FindPrintTarget(printer, settingsFile, name).has_value();
}

}  // namespace vantrelo
