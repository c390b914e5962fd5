// The order in which a file's printer is chosen, over the values of the settings: -p, the
// printer stored for the file's extension, the stored default printer, the Windows default.
#include "printing/printer_choice.h"

#include <gtest/gtest.h>

#include <optional>

namespace vantrelo {
namespace {

const char kStored[] =
    "[Settings]\r\nDefaultPrinter=Office\r\n\r\n"
    "[Extensions]\r\nzpl=Label1\r\nprn=Removed Printer\r\n=label\r\n";

TEST(ChoosePrinter, EachStepDecidesInItsOrder) {
  using S = TPrinterSource;
  const struct {
    const char* explicitName;
    const char* file;
    std::optional<std::string> settings;  // the file's text; none: it exists but cannot be read
    const char* windowsDefault;
    const char* chosen;
    TPrinterSource source;
  } cases[] = {
      {" \tNowhere  ", "label.zpl", kStored, "Label1", "Nowhere", S::Explicit},  // trimmed, installed or not
      {"Label2", "label.zpl", std::nullopt, "Label1", "Label2", S::Explicit},    // settings never asked for
      {"", "C:\\Labels\\LABEL.ZPL", kStored, "Label2", "Label1", S::Extension},  // the key is the extension in lower case
      {"", "shipping.label.zpl", kStored, "Label2", "Label1", S::Extension},
      {"", "C:\\Labels\\old.prn", kStored, "Label2", "Removed Printer", S::Extension},  // gone, still decides
      {"   ", "label.zpl", kStored, "Label2", "Label1", S::Extension},            // a blank -p names no printer
      {"", "C:\\Labels\\label.epl", kStored, "Label2", "Office", S::StoredDefault},
      {"", "C:\\Labels\\a.zpl\\label", kStored, "Label2", "Office", S::StoredDefault},  // the folder's dot is not the file's
      {"", "C:\\Labels\\.zpl", kStored, "Label2", "Office", S::StoredDefault},  // only a leading dot: no extension
      {"", "", kStored, "Label2", "Office", S::StoredDefault},                  // no file chosen yet
      {"", "label.zpl", "", "Label2", "Label2", S::WindowsDefault},
      {"", "label.zpl", "[Settings]\r\nDefaultPrinter=  \r\n", "Label2", "Label2", S::WindowsDefault},  // blank: not set
      {"", "label.zpl", "", "", "", S::None},
      {"", "label.zpl", std::nullopt, "Label2", "", S::SettingsUnreadable},  // never the Windows default instead
      // Layouts written by hand.
      {"", "label.zpl", "[Extensions]   ; one printer per file type\r\nzpl=Annotated\r\n", "Label2", "Annotated",
       S::Extension},
      {"", "label.zpl", "zpl=Stray\r\n[Settings]\r\nDefaultPrinter=Office\r\n", "Label2", "Office", S::StoredDefault},
      {"", "label.zpl", "[Extensions]\r\n# labels\r\nzpl = \"Quoted Label\" \r\n", "Label2", "Quoted Label",
       S::Extension},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("-p '") + c.explicitName + "' " + c.file);
    const TStoredSettings stored = c.settings ? TStoredSettings::FromBytes(*c.settings) : TStoredSettings();
    bool settingsAsked = false, windowsAsked = false;
    const TPrinterChoice choice = ChoosePrinter(
        c.explicitName, c.file,
        [&]() -> const TStoredSettings* {
          settingsAsked = true;
          return c.settings ? &stored : nullptr;
        },
        [&] {
          windowsAsked = true;
          return std::string(c.windowsDefault);
        });
    EXPECT_EQ(choice.name, c.chosen);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(settingsAsked, c.source != S::Explicit);
    EXPECT_EQ(windowsAsked, c.source == S::WindowsDefault || c.source == S::None);
  }
}

}  // namespace
}  // namespace vantrelo
