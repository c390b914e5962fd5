/*
 * Gathers what the usage text shows of this computer and leaves the wording to FormatHelpText.
 */
#include <windows.h>

#include "base/version.h"
#include "cli/help.h"
#include "printing/print_target.h"
#include "printing/printer.h"
#include "settings/settings.h"

namespace vantrelo {

std::string BuildHelpText(const std::string& caption, TPrinter& printer, TSettingsSnapshot& settings) {
  THelpFacts facts;
  facts.Version = GetVersionString();
  facts.SettingsPath = settings.File();
  // A failed read does not stop the help: its reason becomes a line of the text and the other
  // facts are still gathered.
  if (!settings.Result().Ok()) facts.SettingsProblem = SettingsReadProblem(settings.Result());
  facts.DefaultPrinter = settings.ValuesOrNone().DefaultPrinter();
  facts.Printers = printer.PrinterNames();
  facts.NetworkPrinters = ConfiguredNetworkPrinters(printer, settings);
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  facts.Year = now.wYear;
  return FormatHelpText(caption, facts);
}

}  // namespace vantrelo
