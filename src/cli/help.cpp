/*
 * Builds the usage text as a list of lines without line ends, then joins them in one pass. What it
 * says of the computer comes in through the facts, and an empty settings problem, default printer
 * or pair of printer lists takes its lines out of the text.
 */
#include "cli/help.h"

#include "settings/extensions.h"

namespace vantrelo {

namespace {

// Descriptions of the usage lines start in this column, so that they stand one under the other.
constexpr size_t kDescriptionColumn = 47;

std::string UsageLine(const std::string& command, const std::string& description) {
  std::string line = command;
  line.append(line.size() < kDescriptionColumn ? kDescriptionColumn - line.size() : 1, ' ');
  return line + description;
}

std::string CopyrightLine(int year) {
  constexpr int kFirstYear = 2024;
  std::string years = std::to_string(kFirstYear);
  // Year 2026 gives "2024-2026"; 2024, a clock set earlier or the unset 0 gives "2024" alone.
  if (year > kFirstYear) years += "-" + std::to_string(year);
  return "Copyright (C) " + years + " Corvanti";
}

}  // namespace

std::string FormatHelpText(const std::string& caption, const THelpFacts& facts) {
  const std::string ini = "vantrelo.ini";
  std::vector<std::string> lines = {
      caption + " " + facts.Version,
      CopyrightLine(facts.Year),
      "",
      "USAGE:",
      UsageLine("  vantrelo.exe <file>", "Print <file> (printer from " + ini + ")"),
      UsageLine("  vantrelo.exe -f <file> [-p <printer>]", "Print <file> (console mode)"),
      UsageLine("  vantrelo.exe --set-default=<printer>", "Save the default printer"),
      "  vantrelo.exe --set-default=<printer> --ext=<ext>",
      UsageLine("", "Save the printer for one file extension"),
      UsageLine("  vantrelo.exe --register[=<ext1,ext2,...>]", "Open these file types with Vantrelo"),
      UsageLine("", "(default: " + std::string(kDefaultExtensionList) + ")"),
      UsageLine("  vantrelo.exe --unregister", "Remove the file associations"),
      "  vantrelo.exe -v | --version",
      "  vantrelo.exe -h | --help",
      "",
      "Printer selection order: -p, [Extensions] in " + ini + ", DefaultPrinter in " + ini +
          ", Windows default printer.",
      "Settings file: " + facts.SettingsPath,
  };
  // The full stop is added here, so the problem text should come without one.
  if (!facts.SettingsProblem.empty())
    lines.push_back("The settings file could not be read: " + facts.SettingsProblem + ".");
  lines.push_back("");
  if (!facts.DefaultPrinter.empty()) {
    lines.push_back("Vantrelo default printer: " + facts.DefaultPrinter);
    lines.push_back("");
  }
  // Either list alone is enough for the heading; the network printers follow the others.
  if (!facts.Printers.empty() || !facts.NetworkPrinters.empty()) {
    lines.push_back("Printers:");
    lines.push_back("=========");
    lines.insert(lines.end(), facts.Printers.begin(), facts.Printers.end());
    for (const TNetworkPrinter& p : facts.NetworkPrinters) lines.push_back(DescribeNetworkPrinter(p));
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace vantrelo
