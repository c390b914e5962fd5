// Where a print goes: an installed printer, through the spooler, or a network printer's address,
// straight over TCP. Network printers come from the settings file ([NetworkPrinters]) or from a
// direct address "socket://host[:port]"; an installed printer of the same name always wins.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printing/network_printers.h"
#include "printing/printer.h"
#include "printing/printer_address.h"
#include "settings/settings.h"

namespace vantrelo {

struct TPrintTarget {
  std::string name;          // as the printer list, the settings or the caller name it
  bool network = false;      // else an installed printer
  TPrinterAddress address;   // a network printer's

  static TPrintTarget Installed(std::string name) { return {std::move(name), false, {}}; }
};

// The entries of [NetworkPrinters] in `settings`, each checked against the installed printers; a
// settings file that cannot be read holds none.
std::vector<TNetworkPrinter> ConfiguredNetworkPrinters(TPrinter& printer, TSettingsSnapshot& settings);

// The printers to choose from: the installed ones in list order, then the usable network ones.
std::vector<std::string> PrinterChoices(TPrinter& printer, TSettingsSnapshot& settings);

// What `name` (as given, not trimmed) stands for: an installed printer (letter case ignored), a
// direct address, or a usable network printer of the settings; nothing when it is none of these.
// The settings are read only when the name is neither an installed printer nor an address.
std::optional<TPrintTarget> FindPrintTarget(TPrinter& printer, TSettingsSnapshot& settings, const std::string& name);

}  // namespace vantrelo
