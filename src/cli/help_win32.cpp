#include <windows.h>

#include "base/version.h"
#include "cli/help.h"
#include "printing/printer.h"
#include "settings/settings.h"

namespace vantrelo {

std::string BuildHelpText(const std::string& caption, TPrinter& printer) {
  THelpFacts facts;
  facts.Version = GetVersionString();
  facts.SettingsPath = SettingsFileName();
  facts.DefaultPrinter = ReadSetting("Settings", "DefaultPrinter");
  facts.Printers = printer.PrinterNames();
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  facts.Year = now.wYear;
  return FormatHelpText(caption, facts);
}

}  // namespace vantrelo
