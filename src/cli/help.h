// The usage text of -h / --help.
#pragma once

#include <string>
#include <vector>

#include "printing/network_printers.h"
#include "settings/settings.h"

namespace vantrelo {

class TPrinter;

// What the usage text shows of this computer.
struct THelpFacts {
  std::string Version;         // "a.b.c.d", from the version resource
  std::string SettingsPath;    // the full path of vantrelo.ini
  std::string SettingsProblem;  // why the settings file could not be read; empty when it could (or is absent)
  std::string DefaultPrinter;  // the stored default printer; empty: none stored
  std::vector<std::string> Printers;  // the printer list, Windows default first
  std::vector<TNetworkPrinter> NetworkPrinters;  // [NetworkPrinters], in file order
  int Year = 0;                // the current year, for the copyright line
};

// The usage text: every line, the last included, ends in CR LF.
std::string FormatHelpText(const std::string& caption, const THelpFacts& facts);

// FormatHelpText with this computer's facts: the version resource, the settings file and its
// stored default printer, the installed printers and today's year. Changes nothing.
std::string BuildHelpText(const std::string& caption, TPrinter& printer, TSettingsSnapshot& settings);

}  // namespace vantrelo
