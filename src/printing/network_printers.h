// Network printers named in the settings file: the section [NetworkPrinters], whose keys are the
// names the user wants to see and whose values are addresses ("host[:port]"). They join the
// installed printers after them; an installed printer of the same name wins.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printing/printer_address.h"
#include "printing/printer_name.h"

namespace vantrelo {

// One entry of [NetworkPrinters] as the program takes it.
struct TNetworkPrinter {
  std::string name;
  std::string written;      // the address as written in the file
  TPrinterAddress address;  // when the address could be read
  std::string leftOut;      // why the entry is no printer; empty when it is one

  bool Usable() const { return leftOut.empty(); }
};

// The entries (key, value) of [NetworkPrinters] in file order, each with the reason it is left
// out, if any: an address that cannot be read, a name that an installed printer (in `installed`)
// or an earlier entry already has.
std::vector<TNetworkPrinter> NetworkPrinters(const std::vector<std::pair<std::string, std::string>>& entries,
                                             const std::vector<std::string>& installed, const TSameName& sameName);

// The usable entry named `name`, or none.
const TNetworkPrinter* FindNetworkPrinter(const std::vector<TNetworkPrinter>& printers, std::string_view name,
                                          const TSameName& sameName);

// How the printer list of -h shows an entry: its name and address, or why it is not used.
std::string DescribeNetworkPrinter(const TNetworkPrinter& printer);

}  // namespace vantrelo
