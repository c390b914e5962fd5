// Which printer a file goes to: -p, the printer stored for its extension, the stored default
// printer, the Windows default printer; each step decides alone.
#include "printing/printer_selection.h"

#include "base/text_win32.h"
#include "printing_fixture.h"
#include "settings/settings.h"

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

// A settings file larger than any that is read, made in an instant (sparse where the disk can).
void MakeTooLarge(const std::string& path) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(kMaxSettingsFileSize) + 1;
  EXPECT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
}

TEST_F(PrinterSelection, ASettingsFileThatCannotBeReadStopsEveryPrintThatWouldConsultIt) {
  Settings("[Extensions]\r\nzpl=Office\r\n\r\n[NetworkPrinters]\r\nDock=127.0.0.1\r\n");
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by another program" : "too large");
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (held)
      holder = CreateFileW(Wide(settingsFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    else
      MakeTooLarge(settingsFile);
    const TSettingsError why = held ? TSettingsError::Held : TSettingsError::TooLarge;
    const struct {
      const char* explicitName;
      const char* target;  // nullptr: nothing may be printed, for the settings cannot be read
    } cases[] = {
        {"", nullptr},                  // the stored choices decide
        {"Dock", nullptr},              // a network printer of the settings, maybe
        {"label1", "label1"},           // an installed printer needs no settings
        {"socket://127.0.0.1:9100", "socket://127.0.0.1:9100"},
    };
    for (const auto& c : cases) {
      const TPrintSelection selection = SelectPrintTarget(printer, settingsFile, c.explicitName, "label.zpl");
      EXPECT_EQ(selection.target.has_value(), c.target != nullptr) << c.explicitName;
      if (c.target) {
        EXPECT_TRUE(selection.settings.Ok());
        EXPECT_EQ(selection.target->name, c.target);
      } else {
        EXPECT_EQ(selection.settings, why) << c.explicitName;
        EXPECT_EQ(selection.printer, "");
      }
    }
    // The window shows its choice before it prints: there an unreadable file stores nothing.
    EXPECT_EQ(Resolve("", "label.zpl"), "Label1");
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
  }
  EXPECT_FALSE(spooler.Called("StartDoc"));
}

TEST_F(PrinterSelection, AMissingFileAndAFolderOfThatNameAreNoSettings) {
  EXPECT_TRUE(SelectPrintTarget(printer, settingsFile, "", "label.zpl").settings.Ok());
  ASSERT_TRUE(CreateDirectoryW(Wide(settingsFile).c_str(), nullptr));
  const TPrintSelection selection = SelectPrintTarget(printer, settingsFile, "", "label.zpl");
  EXPECT_TRUE(selection.settings.Ok());
  ASSERT_TRUE(selection.target.has_value());
  EXPECT_EQ(selection.target->name, "Label1");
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
