// The order in which a file's printer is chosen, as one table for the native test of the rule
// over values (ChoosePrinter) and the Windows-side test of the selection over a real settings
// file and the printer object: -p, the printer stored for the file's extension, the stored
// default printer, the Windows default.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "printing/printer_choice.h"

namespace vantrelo {

struct TPrinterChoiceCase {
  const char* explicitName;
  const char* file;
  std::optional<std::string> settings;  // the file's text; none: it exists but cannot be read
  bool windowsDefault;                  // Label1 is installed and the Windows default; else no printer is
  const char* chosen;
  TPrinterSource source;
};

inline const char kStoredChoices[] =
    "[Settings]\r\nDefaultPrinter=Office\r\n\r\n"
    "[Extensions]\r\nzpl=Label1\r\nprn=Removed Printer\r\n=label\r\n";

inline std::vector<TPrinterChoiceCase> PrinterChoiceCases() {
  using S = TPrinterSource;
  const std::string stored = kStoredChoices;
  return {
      {" \tNowhere  ", "label.zpl", stored, true, "Nowhere", S::Explicit},  // trimmed, installed or not
      {"Label2", "label.zpl", std::nullopt, true, "Label2", S::Explicit},    // settings never read
      {"", "C:\\Labels\\LABEL.ZPL", stored, true, "Label1", S::Extension},  // the key is the extension in lower case
      {"", "shipping.label.zpl", stored, true, "Label1", S::Extension},
      {"", "C:\\Labels\\old.prn", stored, true, "Removed Printer", S::Extension},  // gone, still decides
      {"   ", "label.zpl", stored, true, "Label1", S::Extension},            // a blank -p names no printer
      {"", "C:\\Labels\\label.epl", stored, true, "Office", S::StoredDefault},
      {"", "C:\\Labels\\a.zpl\\label", stored, true, "Office", S::StoredDefault},  // the folder's dot is not the file's
      {"", "C:\\Labels\\.zpl", stored, true, "Office", S::StoredDefault},  // only a leading dot: no extension
      {"", "", stored, true, "Office", S::StoredDefault},                  // no file chosen yet
      {"", "label.zpl", "", true, "Label1", S::WindowsDefault},
      {"", "label.zpl", "[Settings]\r\nDefaultPrinter=  \r\n", true, "Label1", S::WindowsDefault},  // blank: not set
      {"", "label.zpl", "", false, "", S::None},
      {"", "label.zpl", std::nullopt, true, "", S::SettingsUnreadable},  // never the Windows default instead
      // Layouts written by hand.
      {"", "label.zpl", "[Extensions]   ; one printer per file type\r\nzpl=Annotated\r\n", true, "Annotated",
       S::Extension},
      {"", "label.zpl", "zpl=Stray\r\n[Settings]\r\nDefaultPrinter=Office\r\n", true, "Office", S::StoredDefault},
      {"", "label.zpl", "[Extensions]\r\n# labels\r\nzpl = \"Quoted Label\" \r\n", true, "Quoted Label",
       S::Extension},
  };
}

}  // namespace vantrelo
