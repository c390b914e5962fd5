/*
 * Turns settings entries into a list that keeps refused ones with their reason, so a listing can
 * show them while lookup skips them. Usability is settled once, as the list is built.
 */
#include "printing/network_printers.h"

namespace vantrelo {

std::vector<TNetworkPrinter> NetworkPrinters(const std::vector<std::pair<std::string, std::string>>& entries,
                                             const std::vector<std::string>& installed, const TSameName& sameName) {
  std::vector<TNetworkPrinter> printers;
  for (const auto& [name, written] : entries) {
    TNetworkPrinter p{name, written, {}, {}};
    const TResult<TPrinterAddress> address = ParsePrinterAddress(written);
    if (!address) {
      p.leftOut = "left out: " + address.Error().text;
    } else {
      p.address = address.Value();
      for (const std::string& other : installed)
        if (sameName(other, name)) p.leftOut = "not used: an installed printer has this name";
      // Only usable earlier entries hold a name: after an unreadable A, a second A with a good
      // address is usable. Testing p.Usable() first keeps the installed-printer reason from being
      // overwritten.
      for (const TNetworkPrinter& earlier : printers)
        if (p.Usable() && earlier.Usable() && sameName(earlier.name, name))
          p.leftOut = "not used: an entry above has this name";
    }
    printers.push_back(std::move(p));
  }
  return printers;
}

const TNetworkPrinter* FindNetworkPrinter(const std::vector<TNetworkPrinter>& printers, std::string_view name,
                                          const TSameName& sameName) {
  if (name.empty()) return nullptr;
  // The result points into `printers`, so it holds only while that vector lives unchanged.
  for (const TNetworkPrinter& p : printers)
    if (p.Usable() && sameName(p.name, name)) return &p;
  return nullptr;
}

std::string DescribeNetworkPrinter(const TNetworkPrinter& printer) {
  // An entry refused for its name still shows its address.
  const bool readable = !printer.address.host.empty();
  std::string text = printer.name + "  (network printer";
  if (readable) text += " at " + printer.address.Text();
  text += ")";
  if (!printer.Usable()) text += " - " + printer.leftOut;
  return text;
}

}  // namespace vantrelo
