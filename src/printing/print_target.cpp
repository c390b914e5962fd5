/*
 * Resolves a printer name to a print target and lists the names on offer. Both start from the
 * installed printers and reach the settings through ConfiguredNetworkPrinters.
 */
#include "printing/print_target.h"

namespace vantrelo {

std::vector<TNetworkPrinter> ConfiguredNetworkPrinters(TPrinter& printer, TSettingsSnapshot& settings) {
  const TStoredSettings* stored = settings.Values();
  if (!stored) return {};
  const auto entries = stored->NetworkPrinterEntries();
  // Without entries the installed printers need not be listed at all.
  if (entries.empty()) return {};
  return NetworkPrinters(entries, printer.PrinterNames(),
                         [&printer](std::string_view a, std::string_view b) { return printer.SameName(a, b); });
}

std::vector<std::string> PrinterChoices(TPrinter& printer, TSettingsSnapshot& settings) {
  std::vector<std::string> names = printer.PrinterNames();
  for (const TNetworkPrinter& p : ConfiguredNetworkPrinters(printer, settings))
    if (p.Usable()) names.push_back(p.name);
  return names;
}

std::optional<TPrintTarget> FindPrintTarget(TPrinter& printer, TSettingsSnapshot& settings, const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Position 0 is a valid match, and the target keeps the caller's spelling of the name.
  if (printer.IndexOf(name) >= 0) return TPrintTarget::Installed(name);
  if (IsSocketAddress(name)) {
    const TResult<TPrinterAddress> address = ParsePrinterAddress(name);
    // A malformed address ends the search here; it is not looked up among the settings' names.
    if (!address) return std::nullopt;
    return TPrintTarget{name, true, address.Value()};
  }
  const std::vector<TNetworkPrinter> network = ConfiguredNetworkPrinters(printer, settings);
  // `p` points to an entry that `network` must keep alive until the name and address are copied;
  // the target takes the settings' spelling.
  if (const TNetworkPrinter* p = FindNetworkPrinter(
          network, name, [&printer](std::string_view a, std::string_view b) { return printer.SameName(a, b); }))
    return TPrintTarget{p->name, true, p->address};
  return std::nullopt;
}

}  // namespace vantrelo
