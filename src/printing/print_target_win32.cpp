#include "printing/print_target.h"

#include "base/text_win32.h"
#include "settings/settings.h"

namespace vantrelo {

std::vector<TNetworkPrinter> ConfiguredNetworkPrinters(TPrinter& printer, const std::string& settingsFile) {
  const auto entries = ReadSettingsSection(settingsFile, kNetworkPrintersSection);
  if (entries.empty()) return {};
  return NetworkPrinters(entries, printer.PrinterNames(), SameTextIgnoreCase);
}

std::vector<std::string> PrinterChoices(TPrinter& printer, const std::string& settingsFile) {
  std::vector<std::string> names = printer.PrinterNames();
  for (const TNetworkPrinter& p : ConfiguredNetworkPrinters(printer, settingsFile))
    if (p.Usable()) names.push_back(p.name);
  return names;
}

std::optional<TPrintTarget> FindPrintTarget(TPrinter& printer, const std::string& settingsFile,
                                            const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (printer.IndexOf(name) >= 0) return TPrintTarget{name, false, {}};
  if (IsSocketAddress(name)) {
    TPrintTarget target{name, true, {}};
    std::string why;
    if (ParsePrinterAddress(name, target.address, why)) return target;
    return std::nullopt;
  }
  const std::vector<TNetworkPrinter> network = ConfiguredNetworkPrinters(printer, settingsFile);
  if (const TNetworkPrinter* p = FindNetworkPrinter(network, name, SameTextIgnoreCase))
    return TPrintTarget{p->name, true, p->address};
  return std::nullopt;
}

}  // namespace vantrelo
