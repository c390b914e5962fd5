// Which printer a file goes to: -p, the printer stored for its extension, the stored default
// printer, the Windows default printer; each step decides alone.
#include "printing/printer_selection.h"

#include "printing_fixture.h"

namespace vantrelo {
namespace {

class PrinterSelection : public TPrintingTest {
 protected:
  void Settings(const std::string& text) { folder.Write("vantrelo.ini", text); }
  std::string Resolve(const std::string& explicitName, const std::string& fileName) {
    return ResolvePrinter(printer, settingsFile, explicitName, fileName);
  }
  bool Exists(const std::string& name) { return PrinterExists(printer, settingsFile, name); }
};

TEST_F(PrinterSelection, ExplicitPrinterDecidesWithoutLookingFurther) {
  Settings("[Settings]\r\nDefaultPrinter=Office\r\n\r\n[Extensions]\r\nzpl=Office\r\n");
  EXPECT_EQ(Resolve(" \tNowhere  ", "label.zpl"), "Nowhere");  // trimmed, installed or not
  EXPECT_FALSE(spooler.Called("Enum"));
}

TEST_F(PrinterSelection, StoredChoicesDecideInTheirOrder) {
  Settings(
      "[Settings]\r\nDefaultPrinter=Office\r\n\r\n"
      "[Extensions]\r\nzpl=Label1\r\nprn=Removed Printer\r\n=label\r\n");
  const struct {
    const char* file;
    const char* printer;
  } cases[] = {
      {"C:\\Labels\\LABEL.ZPL", "Label1"},     // the key is the extension in lower case
      {"shipping.label.zpl", "Label1"},
      {"C:\\Labels\\old.prn", "Removed Printer"},  // a stored printer that is gone still ends the search
      {"C:\\Labels\\label.epl", "Office"},
      {"C:\\Labels\\a.zpl\\label", "Office"},  // the folder's dot is not the file's
      {"C:\\Labels\\.zpl", "Office"},          // a name that only begins with a dot has no extension
      {"", "Office"},                          // no file chosen yet
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve("", c.file), c.printer) << c.file;
  EXPECT_EQ(Resolve("   ", "label.zpl"), "Label1");  // a blank -p names no printer
  EXPECT_FALSE(spooler.Called("Enum"));
}

TEST_F(PrinterSelection, WithoutStoredChoicesTheWindowsDefaultPrinterIsTaken) {
  Settings("[Settings]\r\nDefaultPrinter=  \r\n");  // blank counts as not set
  EXPECT_EQ(Resolve("", "label.zpl"), "Label1");
}

TEST_F(PrinterSelection, WithoutAWindowsDefaultTheFirstListedPrinterIsTaken) {
  spooler.Default.clear();
  EXPECT_EQ(Resolve("", "label.zpl"), "Office");
}

TEST_F(PrinterSelection, NoPrintersAndNoSettingsGiveNoPrinter) {
  spooler.Reported.clear();
  EXPECT_EQ(Resolve("", "label.zpl"), "");
}

TEST_F(PrinterSelection, AFailingDefaultSelectionGivesNoPrinter) {
  printer.SelectPrinter("Label1");  // selected and open; then it can no longer be opened
  spooler.FailOpen = {"Label1"};
  EXPECT_EQ(Resolve("", "label.zpl"), "");
}

TEST_F(PrinterSelection, PrinterExistsIgnoresCaseButNotBlanks) {
  EXPECT_TRUE(Exists("LABEL1"));
  EXPECT_TRUE(Exists("office"));
  EXPECT_FALSE(Exists(" Label1"));
  EXPECT_FALSE(Exists("Label"));
  EXPECT_FALSE(Exists(""));
}

}  // namespace
}  // namespace vantrelo
