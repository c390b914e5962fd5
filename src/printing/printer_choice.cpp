/*
 * Tries the sources of a printer name from the most specific to the most general and returns at
 * the first non-empty name, together with where it came from.
 */
#include "printing/printer_choice.h"

#include "base/text.h"
#include "settings/extensions.h"

namespace vantrelo {

TPrinterChoice ChoosePrinter(std::string_view explicitName, std::string_view fileName, TSettingsSnapshot& settings,
                             const std::function<std::string()>& windowsDefault) {
  std::string name = Trim(explicitName);
  if (!name.empty()) return {name, TPrinterSource::Explicit};
  const TStoredSettings* stored = settings.Values();
  if (!stored) return {{}, TPrinterSource::SettingsUnreadable};
  if (!fileName.empty()) {
    name = stored->ExtensionPrinter(NormalizeExtension(ExtractFileExt(fileName)));
    if (!name.empty()) return {name, TPrinterSource::Extension};
  }
  name = stored->DefaultPrinter();
  if (!name.empty()) return {name, TPrinterSource::StoredDefault};
  // Calling an empty std::function throws, so without a callback this step simply names nothing.
  name = windowsDefault ? windowsDefault() : std::string();
  if (!name.empty()) return {name, TPrinterSource::WindowsDefault};
  return {};
}

}  // namespace vantrelo
