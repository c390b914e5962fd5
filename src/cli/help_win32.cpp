#include <windows.h>

#include "base/version.h"
#include "cli/help.h"
#include "printing/print_target.h"
#include "printing/printer.h"
#include "settings/settings.h"

namespace vantrelo {

std::string BuildHelpText(const std::string& caption, TPrinter& printer, const std::string& settingsFile) {
  THelpFacts facts;
  facts.Version = GetVersionString();
  facts.SettingsPath = settingsFile;
  const TSettingsRead settings = ReadSettings(settingsFile);
  if (!settings.result.Ok()) facts.SettingsProblem = SettingsReadProblem(settings.result);
  facts.DefaultPrinter = settings.values.DefaultPrinter();
  facts.Printers = printer.PrinterNames();
  facts.NetworkPrinters = ConfiguredNetworkPrinters(printer, settings.values);
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  facts.Year = now.wYear;
  return FormatHelpText(caption, facts);
}

}  // namespace vantrelo
