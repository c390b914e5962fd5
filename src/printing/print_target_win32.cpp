/*
 * Resolves printer names and lists choices, with the settings given as loaded values, as a
 * callable or as a file name. The overloads that take a file name only obtain the settings and
 * forward to the others. FindPrintTarget takes a callable so that the settings are asked for last,
 * after the installed printers and the address form.
 */
#include "printing/print_target.h"

#include "settings/settings.h"

namespace vantrelo {

std::vector<TNetworkPrinter> ConfiguredNetworkPrinters(TPrinter& printer, const TStoredSettings& settings) {
  const auto entries = settings.NetworkPrinterEntries();
  if (entries.empty()) return {};
  return NetworkPrinters(entries, printer.PrinterNames(),
                         [&printer](std::string_view a, std::string_view b) { return printer.SameName(a, b); });
}

std::vector<std::string> PrinterChoices(TPrinter& printer, const TStoredSettings& settings) {
  // Installed names keep their list positions, since network names are only appended.
  std::vector<std::string> names = printer.PrinterNames();
  for (const TNetworkPrinter& p : ConfiguredNetworkPrinters(printer, settings))
    if (p.Usable()) names.push_back(p.name);
  return names;
}

std::optional<TPrintTarget> FindPrintTarget(TPrinter& printer, const TStoredSettingsAccess& settings,
                                            const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (printer.IndexOf(name) >= 0) return TPrintTarget::Installed(name);
  if (IsSocketAddress(name)) {
    // The address is parsed straight into the target, which is returned only on success; the text
    // in `why` is not passed on.
    TPrintTarget target{name, true, {}};
    std::string why;
    if (ParsePrinterAddress(name, target.address, why)) return target;
    return std::nullopt;
  }
  const TStoredSettings* stored = settings();
  // Settings that give no values end the search as an unknown name does.
  if (!stored) return std::nullopt;
  const std::vector<TNetworkPrinter> network = ConfiguredNetworkPrinters(printer, *stored);
  if (const TNetworkPrinter* p = FindNetworkPrinter(
          network, name, [&printer](std::string_view a, std::string_view b) { return printer.SameName(a, b); }))
    return TPrintTarget{p->name, true, p->address};
  return std::nullopt;
}

std::vector<std::string> PrinterChoices(TPrinter& printer, const std::string& settingsFile) {
  return PrinterChoices(printer, ReadSettings(settingsFile).values);
}

std::optional<TPrintTarget> FindPrintTarget(TPrinter& printer, const std::string& settingsFile,
                                            const std::string& name) {
  // The snapshot outlives the search, which uses the pointer that Values() hands out; the lambda
  // puts off that call until the name has matched nothing else.
  TSettingsSnapshot settings(settingsFile);
  return FindPrintTarget(printer, [&] { return settings.Values(); }, name);
}

}  // namespace vantrelo
