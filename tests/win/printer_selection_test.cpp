// Which printer a file goes to: -p, the printer stored for its extension, the stored default
// printer, the Windows default printer; each step decides alone.
#include "printing/printer_selection.h"

#include "base/handles_win32.h"
#include "base/text_win32.h"
#include "printer_choice_cases.h"
#include "printing_fixture.h"
#include "settings/settings.h"

namespace vantrelo {
namespace {

class PrinterSelection : public TPrintingTest {
 protected:
  void Settings(const std::string& text) { folder.Write("vantrelo.ini", text); }
  // As the window chooses (the Windows default as the list names it) and as a print does (the
  // Windows default selected).
  std::string Shown(const std::string& explicitName, const std::string& fileName) {
    TSettingsSnapshot settings(settingsFile);
    return ResolvePrinter(settings, explicitName, fileName, [&] { return ListedDefaultPrinter(printer); });
  }
  std::string Resolve(const std::string& explicitName, const std::string& fileName) {
    TSettingsSnapshot settings(settingsFile);
    return ResolvePrinter(settings, explicitName, fileName, [&] { return WindowsDefaultPrinter(printer); });
  }
  TPrintSelection Select(const std::string& explicitName, const std::string& fileName) {
    TSettingsSnapshot settings(settingsFile);
    return SelectPrintTarget(printer, settings, explicitName, fileName);
  }
  bool Exists(const std::string& name) {
    TSettingsSnapshot settings(settingsFile);
    return PrinterExists(printer, settings, name);
  }
};

// The rule's own table, over a real settings file and the printer object. A settings file that
// cannot be read is one another program holds.
TEST_F(PrinterSelection, EachStepDecidesInItsOrder) {
  for (const TPrinterChoiceCase& c : PrinterChoiceCases()) {
    SCOPED_TRACE(std::string("-p '") + c.explicitName + "' " + c.file);
    TFakeSpooler spooler;
    spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
    spooler.Default = "Label1";
    if (!c.windowsDefault) spooler.Reported.clear();
    TWinPrinter printer(spooler);
    Settings(c.settings.value_or("[Settings]\r\nDefaultPrinter=Office\r\n"));
    TFileHandle holder;
    if (!c.settings)
      holder.Reset(CreateFileW(Wide(settingsFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    TSettingsSnapshot settings(settingsFile);
    const TPrintSelection selection = SelectPrintTarget(printer, settings, c.explicitName, c.file);
    // A -p name that is not installed may name a network printer of the settings: they are read
    // for it, and when they cannot be, nothing is chosen either.
    const bool unreadable =
        !c.settings && (c.source != TPrinterSource::Explicit || printer.IndexOf(c.chosen) < 0);
    EXPECT_EQ(selection.printer, unreadable ? "" : c.chosen);
    EXPECT_EQ(selection.settings.Ok(), !unreadable);
  }
}

TEST_F(PrinterSelection, StoredChoicesNeedNoPrinterList) {
  Settings(kStoredChoices);
  EXPECT_EQ(Resolve(" \tNowhere  ", "label.zpl"), "Nowhere");
  EXPECT_EQ(Resolve("", "label.zpl"), "Label1");
  EXPECT_EQ(Resolve("", "label.epl"), "Office");
  EXPECT_FALSE(spooler.Called("Enum"));
}

TEST_F(PrinterSelection, WithoutAWindowsDefaultTheFirstListedPrinterIsTaken) {
  spooler.Default.clear();
  EXPECT_EQ(Resolve("", "label.zpl"), "Office");
  EXPECT_EQ(Shown("", "label.zpl"), "Office");
}

// The window shows the Windows default without opening it (a print selects it when it needs it).
TEST_F(PrinterSelection, TheWindowsChoiceOpensNoPrinter) {
  EXPECT_EQ(Shown("", "label.zpl"), "Label1");
  EXPECT_FALSE(spooler.Called("Open"));
  EXPECT_EQ(Resolve("", "label.zpl"), "Label1");
  EXPECT_TRUE(spooler.Called("Open"));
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
      const TPrintSelection selection = Select(c.explicitName, "label.zpl");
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
  EXPECT_TRUE(Select("", "label.zpl").settings.Ok());
  ASSERT_TRUE(CreateDirectoryW(Wide(settingsFile).c_str(), nullptr));
  const TPrintSelection selection = Select("", "label.zpl");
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
