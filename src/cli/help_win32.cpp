#include <windows.h>

#include "printing/printer.h"
#include "cli/help.h"
#include "settings/settings.h"
#include "base/version.h"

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
